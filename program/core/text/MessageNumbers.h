// The numbers of the message table (StringsClassUnit.cpp), each named once. Code asks for a text
// by these names through ProgramMessage, which takes a TMsg: a bare number does not compile there.
//
// A new row of the table gets its name here, in number order; the message test checks that every
// name has a text in both languages and that every row of the table has a name.
#ifndef PROGRAM_CORE_MESSAGENUMBERS_H
#define PROGRAM_CORE_MESSAGENUMBERS_H

#include <cstdint>
#include <string_view>

namespace prog {

// X(name, number), in number order. Comments say where a text goes when that is not plain from
// its name; "+" marks what the caller appends.
#define PROG_MESSAGE_NUMBERS(X)                                                                          \
    X(kMsgDb, 0)                      /* "dB", after a value in decibels */                          \
    X(kMsgAgc1, 1)                    /* gain stage names in status texts */                          \
    X(kMsgAgc2, 2)                                                                                    \
    X(kMsgKb, 3)                      /* "Kb", after a size in kilobytes and a blank */               \
    X(kMsgDemOverheat, 4)                                                                             \
    X(kMsgMgc1, 5)                                                                                    \
    X(kMsgMgc2, 6)                                                                                    \
    X(kMsgDecOverheat, 7)                                                                             \
    X(kMsgRSOverheat, 8)                                                                              \
    X(kMsgNeedMgc1, 9)                                                                                \
    X(kMsgOnlyNumbers, 10)            /* a key a number field does not take */                        \
    X(kMsgInadmissible, 11)                                                                           \
    X(kMsgNothingEntered, 12)         /* the English row says the device service is not started */    \
    X(kMsgCorrectorModulation, 13)                                                                    \
    X(kMsgSignalViewerMissing, 14)                                                                    \
    X(kMsgDisconnectFailed, 15)                                                                       \
    X(kMsgDisplayOpenIQ, 16)          /* an IQ source while a display is open */                      \
    X(kMsgDecoderNotLoaded, 17)                                                                       \
    X(kMsgAccumulation, 18)                                                                           \
    X(kMsgBitFlowViewerMissing, 19)                                                                   \
    X(kMsgConnectFailed, 20)                                                                          \
    X(kMsgMemoryInBufferMode, 21)                                                                     \
    X(kMsgBadRecordFile, 22)          /* incorrect file name or path */                               \
    X(kMsgSwitchedOff, 23)                                                                            \
    X(kMsgSwitchedOn, 24)                                                                             \
    X(kMsgFieldValue, 25)             /* a field holds no admissible value */                         \
    X(kMsgStop, 37)                                                                                   \
    X(kMsgReading, 38)                                                                                \
    X(kMsgSnr, 39)                                                                                    \
    X(kMsgKHz, 40)                                                                                    \
    X(kMsgSetClock, 41)               /* after a measured frequency */                                \
    X(kMsgSetCarrier, 42)             /* after a measured frequency */                                \
    X(kMsgRealNumber, 43)             /* the text is no number */                                     \
    X(kMsgIntegerRange, 44)           /* the text is no integer 1..256 */                             \
    X(kMsgBufferTooShort, 45)         /* a buffer shorter than the transform */                       \
    X(kMsgHexOnly, 46)                /* a key that is no hexadecimal digit */                        \
    X(kMsgDeviceNotFound, 51)                                                                         \
    X(kMsgCannotOpenDevice, 52)                                                                       \
    X(kMsgInsideError, 61)                                                                            \
    X(kMsgFile, 62)                   /* "File " + path + kMsgFileNeeded */                           \
    X(kMsgFileNeeded, 63)                                                                             \
    X(kMsgModulationUnsupported, 68)                                                                  \
    X(kMsgDecoderModulation, 69)                                                                      \
    X(kMsgNotFoundTail, 70)           /* " not found!", after a name */                               \
    X(kMsgClockRange, 132)            /* marker span out of range */                                  \
    X(kMsgTwoMarkers, 133)                                                                            \
    X(kMsgFineTooWide, 135)                                                                           \
    X(kMsgFineTooNarrow, 136)                                                                         \
    X(kMsgWidePanorama, 137)                                                                          \
    X(kMsgWaterfallBand, 138)                                                                         \
    X(kMsgNoDatabase, 139)                                                                            \
    X(kMsgDefaultTable, 140)                                                                          \
    X(kMsgBadUniqueWord, 141)                                                                         \
    X(kMsgValuesMissing, 142)                                                                         \
    X(kMsgFileMissing, 143)                                                                           \
    X(kMsgMustSave, 144)                                                                              \
    X(kMsgDecoderGeneration, 185)     /* the decoder generation cannot be determined */               \
    X(kMsgBadClock, 186)              /* + the value in brackets */                                   \
    X(kMsgFilterFile, 187)            /* + path + kMsgFilterNot64 */                                  \
    X(kMsgFilterNot64, 188)                                                                           \
    X(kMsgNoDmaTable, 189)                                                                            \
    X(kMsgCannotSave, 190)            /* + "<file>: <reason>" */                                      \
    X(kMsgDecoderFile, 191)           /* + file */                                                    \
    X(kMsgCannotRead, 192)            /* + "<file>: <reason>"; nothing changed */                     \
    X(kMsgBoardFileUnread, 193)       /* + "<file>: <reason>"; defaults apply */                      \
    X(kMsgRecordEventMissing, 200)    /* + the event's name */                                        \
    X(kMsgRecordFileOpen, 201)        /* + the reason */                                              \
    X(kMsgRecordFileWrite, 202)       /* + the reason */                                              \
    X(kMsgRecordMemoryWrite, 203)     /* + the reason */                                              \
    X(kMsgRecordNoBuffers, 204)                                                                       \
    X(kMsgRecordLost, 205)            /* the lost buffers' label */                                   \
    X(kMsgDisplayFailed, 206)         /* + the display's text */                                      \
    X(kMsgImitWaveform, 207)          /* + file */                                                    \
    X(kMsgRecordBoardLost, 208)                                                                       \
    X(kMsgRecordFileExists, 230)      /* question; the path follows on a new line */                  \
    X(kMsgViewerConfirm, 231)         /* question; the path follows on a new line */                  \
    X(kMsgViewerStartFailed, 232)     /* + the path */                                                \
    X(kMsgNoHelp, 233)                /* + the folder */                                              \
    X(kMsgRecordStoppedForLoad, 234)                                                                  \
    X(kMsgValueTooLarge, 235)         /* + the largest value */                                       \
    X(kMsgRecordNoName, 236)          /* why a record file cannot be used */                          \
    X(kMsgRecordLink, 237)                                                                            \
    X(kMsgRecordBusy, 238)                                                                            \
    X(kMsgRecordNotRegular, 239)                                                                      \
    X(kMsgTitleError, 240)            /* message box titles and buttons */                            \
    X(kMsgTitleWarning, 241)                                                                          \
    X(kMsgTitleInformation, 242)                                                                      \
    X(kMsgTitleConfirm, 243)                                                                          \
    X(kMsgButtonOk, 244)                                                                              \
    X(kMsgButtonCancel, 245)                                                                          \
    X(kMsgButtonYes, 246)                                                                             \
    X(kMsgButtonNo, 247)                                                                              \
    X(kMsgUnknown, 248)               /* a readout that cannot be read */                             \
    X(kMsgModelNumbers, 260)          /* + the board numbers of a model */                            \
    X(kMsgNoBoardOfModel, 261)                                                                        \
    X(kMsgDefaultMissing, 262)        /* + the board */                                               \
    X(kMsgDefaultBusy, 263)           /* + the board */                                               \
    X(kMsgStartupError, 264)          /* + the error's text */                                        \
    X(kMsgNoFolder, 265)              /* + "<folder>: <reason>" */                                    \
    X(kMsgNoFirmware, 266)            /* + the folder */                                              \
    X(kMsgNoInterruptInfo, 267)                                                                       \
    X(kMsgWrongFileSize, 268)         /* + file, its size (kMsgBytes) and kMsgAtMost the size */      \
    X(kMsgNoKeys, 269)                /* + file; nothing changed */                                   \
    X(kMsgValuesChanged, 270)         /* + "<file>: <changes>" */                                     \
    X(kMsgBytes, 271)                                                                                 \
    X(kMsgExpected, 272)                                                                              \
    X(kMsgDeviceNumber, 273)          /* the default board's description */                           \
    X(kMsgSerial, 274)                                                                                \
    X(kMsgRecordNoChannel, 275)       /* + the channel; kMsgDriverChannels + their number follow */   \
    X(kMsgDriverChannels, 276)                                                                        \
    X(kMsgAtMost, 277)                                                                                \
    X(kMsgDisplayNoChannel, 278)      /* + the channel; kMsgDriverChannels + their number follow */   \
    X(kMsgReferenceRange, 280)        /* a display's reference beyond kOporaLimit */                  \
    X(kMsgCarrierNotTaken, 281)       /* + "<low>..<high>" kHz: the carriers the board takes */       \
    X(kMsgFieldName, 285)             /* + the refused field's name, on its own line */               \
    X(kMsgBoardBusy, 286)             /* after kMsgCannotOpenDevice: the driver refused */            \
    X(kMsgIsFolder, 287)              /* why a file was not read, after "<file>: " */                 \
    X(kMsgNotOverwritten, 288)        /* after kMsgCannotSave and why the file was not read */        \
    X(kMsgEncodingInDoubt, 295)       /* after kMsgCannotSave and "<file>: " */

// A message number of the table. Unscoped so that a name reads as kMsgX, with a fixed type so
// that no plain integer converts to it.
enum TMsg : int32_t {
#define PROG_MESSAGE_ENUMERATOR(name, number) name = number,
    PROG_MESSAGE_NUMBERS(PROG_MESSAGE_ENUMERATOR)
#undef PROG_MESSAGE_ENUMERATOR
};

struct TMsgName {
    TMsg number;
    std::string_view name;
};

// Every name above with its number, in number order.
inline constexpr TMsgName kMessageNames[] = {
#define PROG_MESSAGE_NAME(name, number) {name, #name},
    PROG_MESSAGE_NUMBERS(PROG_MESSAGE_NAME)
#undef PROG_MESSAGE_NAME
};

#undef PROG_MESSAGE_NUMBERS

}  // namespace prog

#endif
