// The main window's decoder tab: the decoder type and its three pages (NSK, SSK, DVB-RCS), the
// key filter of the scrambler edits, the SSK table grid and its refresh, and the apply, which
// loads the decoder into the board through ApplyDecoder. Also the decoder error-rate display of
// the 500 ms timer. The texts and codes come from DecoderTabCodes.
//
// GUI thread only. The form, board and decoder object must outlive the object.
#ifndef PROGRAM_UI_MAINDECODERTAB_H
#define PROGRAM_UI_MAINDECODERTAB_H

#include <QObject>

#include <functional>

#include "board/DecoderUnit.h"
#include "forms/DecoderTabCodes.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QValidator;

namespace Ui {
class TfmMain;
}

namespace prog {

class TFieldKeyFilter;
class TZandoHWClass;
class TDecoderClass;

class TMainDecoderTab final : public QObject {
public:
    // startDecoderTimers: switches HWTimer3 and HWTimer4 on (each apply calls it).
    // Enables the tab's controls and connects them; shows nothing until UpdateDecoder.
    TMainDecoderTab(Ui::TfmMain& ui, TZandoHWClass& board, TDecoderClass& decoder,
                    std::function<void()> startDecoderTimers);

    // Decoder fields to the tab.
    void UpdateDecoder();
    // The tab's texts to the decoder's fields; false after a refused value (warning shown).
    bool StoreFields();
    // StoreFields, then the decoder load when it succeeded (DECLoaded := true on success).
    bool SaveDecCfg();
    // The decoder's SSK table to the grid: 16 rows of address and length in decimal.
    void RefreshTable();
    // The apply (bDecLoad): ApplyDecoder with this tab's fields. True when the decoder loaded.
    bool bDecLoadClick();
    // BitBtn1: the decoder's SSK table read (Load_SSK_Table), then RefreshTable.
    void BitBtn1Click();
    // The SSK grid's row pick: copies the row's address and length into Edit14 and Edit15 when
    // both are non-empty.
    void PickTableRow(int row);
    // The 500 ms timer's display: the decoder's error rate (ReadDECErrors) in edDecErrors, and
    // for SSK the packet count in Edit16.
    void ShowDecoderErrors();

private:
    // One connect per page of the tab's notebook; the decoder type list and the apply are the
    // tab's own.
    void ConnectNskPage();
    void ConnectSskPage();
    void ConnectDvbPage();
    // A list's pick into a decoder code field (not while UpdateDecoder fills the tab).
    // The edits of one unique word's panel (the NSK page has two alike).
    struct TUniqueWordEdits {
        QComboBox* Speed;
        QLineEdit* PacketSize;
        QLineEdit* IQPolynomial;
        QLineEdit* IQSet;
        QLineEdit* Shift;
        QLineEdit* InfPolynomial;
        QLineEdit* InfSet;
        TDecoderField PacketSizeName;  // how a refusal names the two decimal edits
        TDecoderField ShiftName;
    };
    void ConnectUniqueWord(const TUniqueWordEdits& edits, TDecoderClass::TUWord& word);
    void ConnectList(QComboBox* box, uint8_t& field);
    // A check box into a 0/1 field; `twin` (may be null) shows the same field on another page.
    void ConnectFlag(QCheckBox* box, QCheckBox* twin, uint8_t& field);
    // Digits only, at most `typingLimit` typed (TTypingRoom); Enter stores the value when it is
    // at most `max` (DecimalEntered; a refusal names the field `name`). After Enter the edit
    // shows the field's value.
    template <typename TField>
    void ConnectDecimal(QLineEdit* edit, int typingLimit, uint32_t max, TDecoderField name, TField& field);
    // The hexadecimal key filter (hexKeys_); Enter stores the text's value and the edit shows it
    // as the tab does (HexFieldText).
    void ConnectHex(QLineEdit* edit, uint32_t& field);
    TDecoderTabTexts ReadTab() const;
    // A decimal edit's Enter: the text into the field, or a warning and the field unchanged.
    void DecimalEntered(QLineEdit* edit, uint32_t max, TDecoderField name, const std::function<void(uint32_t)>& store);

    Ui::TfmMain& ui_;
    TZandoHWClass& board_;
    TDecoderClass& decoder_;
    std::function<void()> startDecoderTimers_;
    bool updating_ = false;
    static constexpr int kHexTypingLimit = 5;
    QValidator* digits_;
    TFieldKeyFilter* hexKeys_;
};

}  // namespace prog

#endif
