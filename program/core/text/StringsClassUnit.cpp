#include "text/StringsClassUnit.h"

#include <cstdio>

namespace prog {

namespace {

struct TMessageRow {
    int32_t number;
    std::string_view ru;
    std::string_view en;
};

// Every numbered text, Russian then English. Texts keep their blanks and quotes exactly.
constexpr TMessageRow kRows[] = {
    {0, "дБ",
     "dB"},
    {1, "АРУ1",
     "AGC1"},
    {2, "АРУ2",
     "AGC2"},
    {3, "кБ",
     "Kb"},
    {4, "ПЛИС DEM перегрета!!! ПЛИС будет сброшена!!!",
     "EPLD \"DEM\" is overheat!!! EPLD will be reseted!!!"},
    {5, "РРУ1",
     "MGC1"},
    {6, "РРУ2",
     "MGC2"},
    {7, "E7 ПЛИС DEC перегрета!!! Обработка остановлена!!! Необходимо выключить компьютер и обеспечить охлаждение!!!",
     "E7 EPLD \"DEC\" is overheat!!! Processing is stopped!!! It is necessary to switch off the computer and provide cooling!!!"},
    {8, "E8 ПЛИС RS перегрета!!! Обработка остановлена!!! Необходимо выключить компьютер и обеспечить охлаждение!!!",
     "E8 EPLD \"RS\" is overheat!!! Processing is stopped!!! It is necessary to switch off the computer and provide cooling!!!"},
    {9, "E9 Для правильной работы необходимо установить режим РРУ1!",
     "E9 It is necessary to switch on MGC1 mode."},
    {10, "E10 В данном поле должны вводится только числовые значения!",
     "E10 Only numerical values can be entered in this field!"},
    {11, "E11 Недопустимое значение!",
     "E11 Inadmissible value entered!"},
    {12, "E12 В поле ничего не введено или введено недопустимое значение!",
     "E12 Device service is not started!"},
    {13, "E13 Функция адаптивного корректора не поодерживает данный вид модуляции!",
     "E13 Adaptive corrector does not support current modulation."},
    {14, "E14 Программа просмотра сигнала не найдена! Проверьте настройки пути.",
     "E14 Signal viewer is not found! Check paths options."},
    {15, "E15 Произошла ошибка при отключении от общей памяти!",
     "E15 An error occured while disconnecting from memory!"},
    {16, "E16 При открытом окне просмотра данный формат писать невозможно!!",
     "E16 It is impossible to write a given format while viewing windows opened!"},
    {17, "E17 Декодер не загружен!",
     "E17 Decoder is not loaded!"},
    {18, "Накопление",
     "Accumulation"},
    {19, "E19 Программа просмотра битовых потоков не найдена! Проверьте настройки пути.",
     "E19 Bit stream viewing program was not found! Check paths options."},
    {20, "E20 Произошла ошибка при подключении к общей памяти!",
     "E20 An error occured while connecting to memory!"},
    {21, "E21 Запись в память в режиме внутреннего буфера невозможна!",
     "E21 It is impossible to write in memory while internal buffer mode!"},
    {22, "E22 Неверное имя файла или пути к файлу!",
     "E22 Incorrect file name or path!"},
    {23, "Выключен",
     "Switched off"},
    {24, "Включен",
     "Switched on"},
    {25, "E25 В одном из полей недопустимое значение!",
     "E25 Unknown symbol in field!"},
    {37, "Стоп",
     "Stop"},
    {38, "Чтение",
     "Reading"},
    {39, "ОСШ",
     "SNR"},
    {40, "кГц",
     "KHz"},
    {41, "кГц. Установит тактовую?",
     "KHz. Set clock frequency?"},
    {42, "кГц. Установить несущую?",
     "KHz. Set carrier frequency?"},
    {43, "E43 Параметр - вещественное число",
     "E43 Parametre is real number"},
    {44, "E44 Параметр - целое число в диапазоне 1..256",
     "E44 Parametre is integer number in range 1..256"},
    {45, "E45 Недостаточный размер буфера",
     "E45 Insufficient size of the buffer"},
    {46, "E46 В данном поле должны вводится только шестнадцатеричные (HEX) значения!",
     "E46 Only hexadecimal (HEX) values can be entered in this field!"},
    {61, "E61 Внутренняя ошибка!",
     "E61 Inside error!"},
    {62, "E62 Файл ",
     "File "},
    {63, " не найден! Для корректной работы программы необходимо наличие данного файла!",
     " not found! For correct work of the program presence of the given file is necessary!"},
    {68, "E68 Данный вид модуляции не поддерживается!",
     "E68 This kind of modulation is not supported!"},
    {69, "E69 Данный вид модуляции для данного декодера не поддерживается!",
     "E69 This kind of modulation for this decoder is not supported!"},
    {70, "E70  не найден!",
     " not found!"},
    {132, "E132 Тактовая частота превышает диапазон возможных частот!",
     "E132 Clock frequency is out of range!!!"},
    {133, "E133 Для определения значений необходимо ограничить двумя маркерами!",
     "E133 For definition of values it is necessary to limit by two markers!"},
    {135, "E135 Выделенная полоса на графике в режиме \"Грубо\" превышает 5200 КГц. Для перехода в режим точно необходимо уменьшить полосу!",
     "E135 Selected range in crude mode is higher than 5200 kHz! You must decrease the range!"},
    {136, "E136 Выделенная полоса на графике в режиме \"Грубо\" меньше 100 КГц. Для перехода в режим точно необходимо увеличить полосу!",
     "E136 Selected range in crude mode is less than 100 KHz! You must increase the range!"},
    {137, "E137 Панорама расширенная. Накопление данных...",
     "E137 Panorama 1.2 GHz. Data accumulation..."},
    {138, "E138 Для перехода в режим сонограммы выделенная полоса в режиме \"грубо\" должна быть в пределах 100КГц-5200КГц!",
     "E138 Selected range in crude mode must be in range 100KHz-5200KHz!"},
    {139, "E139 База данных не найдена! Проверте пути к файлу базы данных.",
     "E139 Database not found! Check the path to database file."},
    {140, "E140 Нельзя удалить таблицу \"Default\"!",
     "E140 You can not delete \"Default\" table!"},
    {141, "E141 Неизвестный символ в уникальном слове, или слово недостаточной длины!",
     "E141 Unknown simbol in unique word or wrong unique word length!"},
    {142, "E142 Не все значения были введены!",
     "E142 Not all parametrs have been entered!"},
    {143, "E143 Данный файл не существует!",
     "E143 Current file not found!"},
    {144, "E144 Необходимо сохранить файл!",
     "E144 You must save file!"},
    // Start-up: no board present (or none of the number asked for), and the board cannot be opened.
    {51, "E51 Устройство ZANDO не найдено!",
     "E51 ZANDO device not found!"},
    {52, "E52 Не удалось открыть устройство ZANDO!",
     "E52 Unable to open ZANDO device!"},
};

// Past the end of the tables, numbered from 185 up.
constexpr TMessageRow kLaterRows[] = {
    // The decoder generation cannot be determined (start-up goes on).
    {185, "E185 Не удалось определить версию декодера!",
     "E185 Unable to determine the decoder version!"},
    // A clock rate that is not a positive number (the value follows in brackets).
    {186, "E186 Тактовая частота должна быть положительным числом! Частота не изменена.",
     "E186 The clock frequency must be a positive number! The frequency is unchanged."},
    // A filter file that does not hold 64 numbers: 187, the file's path and 188 make one message.
    {187, "E187 Файл фильтра ",
     "E187 Filter file "},
    {188, " не содержит 64 чисел! Коэффициенты фильтра не изменены.",
     " does not hold 64 numbers! The filter taps are unchanged."},
    // The driver handed out no DMA buffer table.
    {189, "E189 Таблица буферов DMA не получена! Приём данных не запущен.",
     "E189 The DMA buffer table is not available! Data capture is not started."},
    // The configuration store: a settings file that cannot be written (the file and the reason
    // follow), a decoder file opened as a configuration (the file follows), a settings file that
    // cannot be read (the file and the reason follow), and the board's own configuration file
    // unreadable at start-up.
    {190, "E190 Не удалось сохранить настройки! ",
     "E190 The settings cannot be saved! "},
    {191, "E191 Файл содержит только настройки декодера; откройте его через меню декодера. Конфигурация не изменена: ",
     "E191 The file holds only decoder settings; open it from the decoder menu. The configuration is unchanged: "},
    {192, "E192 Не удалось прочитать файл настроек! Настройки не изменены: ",
     "E192 The settings file cannot be read! The settings are unchanged: "},
    {193, "E193 Не удалось прочитать файл конфигурации! Действуют настройки по умолчанию: ",
     "E193 The configuration file cannot be read! The default settings apply: "},
    // The record threads: a recording that stops by itself says why (the detail follows), the
    // record-size field's label of lost buffers, and a display's failure in a hand-over.
    {200, "E200 Не удалось открыть событие канала данных! Запись остановлена:",
     "E200 The data channel event cannot be opened! Recording stopped:"},
    {201, "E201 Не удалось открыть файл записи! Запись остановлена:",
     "E201 The record file cannot be opened! Recording stopped:"},
    {202, "E202 Ошибка записи в файл (диск заполнен?)! Запись остановлена:",
     "E202 The record file cannot be written (disk full?)! Recording stopped:"},
    {203, "E203 Ошибка записи в общую память! Запись остановлена:",
     "E203 Writing to shared memory failed! Recording stopped:"},
    {204, "E204 Таблица буферов DMA или их счётчик недоступны! Запись остановлена.",
     "E204 The DMA buffer table or its counter is not available! Recording stopped."},
    {205, "потеряно буферов:",
     "buffers lost:"},
    {206, "E206 Ошибка окна просмотра:",
     "E206 Display error:"},
    // The board went away under the record threads (removed, or its driver reloaded).
    {208, "E208 Плата больше не отвечает (извлечена или её драйвер перезагружен)! Запись остановлена, записанное сохранено.",
     "E208 The board no longer answers (removed, or its driver reloaded)! Recording stopped; what was recorded is kept."},
    // The simulator's waveform file cannot be read or holds no whole sample (the file follows).
    {207, "E207 Файл имитатора не читается или не содержит ни одного отсчёта! Имитатор не запущен: ",
     "E207 The simulator's waveform file cannot be read or holds no whole sample! The simulator is not started: "},
    // The record tab and the menus: a record file that exists (its path follows on a new line),
    // a viewer set by an opened configuration (its path follows), a program that cannot be
    // started (its path follows), no help document (the folder follows), a recording stopped for
    // a load of settings, and a decimal value above its field's largest (that value follows).
    {230, "E230 Файл записи уже существует. Очистить его и начать запись?",
     "E230 The record file exists already. Empty it and start recording?"},
    {231, "Программа просмотра задана открытым файлом конфигурации. Запустить её?",
     "The viewer program was set by an opened configuration file. Start it?"},
    {232, "E232 Не удалось запустить программу:",
     "E232 The program cannot be started:"},
    {233, "Справка не установлена: в папке справки нет документа.",
     "No help is installed: the help folder holds no document."},
    {234, "Запись остановлена: загружаются новые настройки.",
     "Recording stopped: new settings are being loaded."},
    {235, "E235 Значение не помещается в поле! Наибольшее допустимое значение:",
     "E235 The value does not fit its field! The largest value allowed:"},
    // Why a record file cannot be used, after kMsgBadRecordFile or kMsgRecordFileOpen and the
    // file's name, where the system's own text would not say it (kMsgRecordNotRegular also says
    // why a settings file was not read).
    {236, "имя файла не задано",
     "no file name is given"},
    {237, "это символическая ссылка, а запись не пишет по ссылкам",
     "the name is a symbolic link, and a recording never follows one"},
    {238, "файл записывает другая программа",
     "another program is writing the file"},
    {239, "это не обычный файл",
     "it is not a regular file"},
    // The message boxes' own titles (error, warning, information, confirmation) and buttons.
    {240, "Ошибка", "Error"},
    {241, "Предупреждение", "Warning"},
    {242, "Информация", "Information"},
    {243, "Подтверждение", "Confirm"},
    {244, "ОК", "OK"},
    {245, "Отмена", "Cancel"},
    {246, "Да", "Yes"},
    {247, "Нет", "No"},
    // A lamp's or readout's value while its register cannot be read.
    {248, "неизвестно", "unknown"},
    // Start-up: the boards of the model a command-line number is counted among (the numbers
    // follow, each with its start-menu device number in brackets), or none of that model.
    {260, "Номера плат этой модели в командной строке (в скобках номер в меню запуска): ",
     "Board numbers of this model on the command line (the start menu's device number in brackets): "},
    {261, "плат этой модели нет",
     "there is no board of this model"},
    // The stored default board (the board follows) is missing or busy: the start menu opens.
    {262, "Плата по умолчанию не найдена; выберите плату в меню запуска: ",
     "The default board is not present; choose a board in the start menu: "},
    {263, "Плата по умолчанию занята другой программой; выберите плату в меню запуска: ",
     "The default board is in use by another program; choose a board in the start menu: "},
    // A start-up that an unexpected error ended (its text follows).
    {264, "E264 Запуск программы прерван ошибкой: ",
     "E264 The start-up was ended by an error: "},
    // A folder the program writes into cannot be made (the folder and the reason follow).
    {265, "E265 Не удалось создать папку: ",
     "E265 The folder cannot be made: "},
    // The firmware folder of the board is missing (the folder follows).
    {266, "E266 Не найдена папка прошивок платы: ",
     "E266 The board's firmware folder is missing: "},
    // The driver gives no DMA interrupt information (start-up goes on).
    {267, "E267 Драйвер не выдаёт сведения о прерываниях DMA: запись и окна просмотра не смогут получать данные.",
     "E267 The driver gives no DMA interrupt information: recordings and displays will get no data."},
    // A file of a fixed size that has another (the file, its size and the size expected follow).
    {268, "E268 Файл имеет неверный размер: ",
     "E268 The file has the wrong size: "},
    // A settings file holding none of the keys of its kind (the file follows).
    {269, "E269 Файл не содержит ни одной из ожидаемых настроек! Настройки не изменены: ",
     "E269 The file holds none of the settings expected! The settings are unchanged: "},
    // Values of a file outside what the windows allow or no number (the file and the changes
    // follow).
    {270, "Значения файла вне допустимых пределов или не числа заменены: ",
     "Values of the file outside their limits or not numbers were replaced: "},
    // "байт" / "bytes", and "ожидалось" / "expected", for kMsgWrongFileSize.
    {271, "байт",
     "bytes"},
    {272, "ожидалось",
     "expected"},
    // The default board's description in kMsgDefaultMissing and kMsgDefaultBusy: "<model>,
    // <kMsgDeviceNumber> n, <kMsgSerial> s".
    {273, "номер платы",
     "Device number"},
    {274, "серийный номер",
     "serial"},
    // A record source whose data channel the board's driver lacks (the channel, then
    // kMsgDriverChannels and the driver's channel count follow); the recording does not start.
    {275, "E275 У драйвера платы нет канала данных этого источника записи! Запись не начата: канал ",
     "E275 The board's driver has no data channel for this record source! Recording not started: channel "},
    {276, "каналов у драйвера",
     "channels of the driver"},
    // "не более" / "at most", for kMsgWrongFileSize.
    {277, "не более",
     "at most"},
    // A display whose IQ data channel the board's driver lacks (the channel, then
    // kMsgDriverChannels and the driver's channel count follow); the display does not open.
    {278, "E278 У драйвера платы нет канала данных IQ для отображения! Окно не открыто: канал ",
     "E278 The board's driver has no IQ data channel for the displays! Display not opened: channel "},
    // A reference level (panorama, spectrum) that is a number but beyond what the plot can show;
    // the level in force stays.
    {280, "E280 Опорный уровень должен лежать в пределах от -3e38 до 3e38 дБ!",
     "E280 The reference level must lie between -3e38 and 3e38 dB!"},
    // A carrier a panorama page or its markers would tune to that the board does not take in its
    // working mode (the carriers it takes, "<low>..<high>" kHz, follow); nothing is tuned.
    {281, "E281 Плата не принимает эту несущую в текущем режиме работы! Допустимые несущие, кГц: ",
     "E281 The board does not take this carrier in its working mode! Carriers it takes, kHz: "},
    // The field a refused decimal text was typed into (its panel and label follow), on a line of
    // its own after kMsgFieldValue or kMsgValueTooLarge.
    {285, "Поле:",
     "Field:"},
    // After kMsgCannotOpenDevice: the driver refused the open, as it does for a board another
    // program holds (the start menu lists such a board "Busy").
    {286, "Плата занята другой программой.",
     "The board is in use by another program."},
    // Why a settings file was not read, after its name (kMsgCannotSave, kMsgCannotRead,
    // kMsgBoardFileUnread; a name that is no regular file: kMsgRecordNotRegular), and why a save
    // then refuses to write it (after kMsgCannotSave).
    {287, "это папка",
     "it is a folder"},
    {288, "(файл не был прочитан, поэтому не перезаписан)",
     "(the file was not read, so it is not overwritten)"},
    // Why a settings file that mixes two encodings is not written (after kMsgCannotSave and the
    // file).
    {295, "файл содержит текст и в UTF-8, и в Windows-1251, поэтому он не перезаписывается",
     "the file mixes UTF-8 and Windows-1251 text, so it is not overwritten"},
};

constexpr std::array<std::string_view, kMessageCount> BuildTable(bool russian) {
    std::array<std::string_view, kMessageCount> table{};
    for (const TMessageRow& row : kRows) table[static_cast<std::size_t>(row.number)] = russian ? row.ru : row.en;
    return table;
}

}  // namespace

const std::array<std::string_view, kMessageCount> RuStrings = BuildTable(true);
const std::array<std::string_view, kMessageCount> EnStrings = BuildTable(false);

std::string_view MessageText(uint8_t language, int32_t number) {
    if (language != kLangRussian && language != kLangEnglish) return {};
    const bool russian = language == kLangRussian;
    if (number >= 0 && number < kMessageCount) {
        const auto index = static_cast<std::size_t>(number);
        return russian ? RuStrings[index] : EnStrings[index];
    }
    for (const TMessageRow& row : kLaterRows)
        if (row.number == number) return russian ? row.ru : row.en;
    return {};
}

std::string ProgramMessage(const TStringsClass* strings, TMsg number) {
    const uint8_t language = strings ? strings->Language : kLangRussian;
    const bool known = language == kLangRussian || language == kLangEnglish;
    return std::string(MessageText(known ? language : kLangRussian, number));
}

std::string ProgramMessage(TMsg number) { return ProgramMessage(StringsObject, number); }

std::optional<std::string> MainFormCaption(uint8_t language, uint8_t model, uint8_t devNum, uint8_t slotNum) {
    if (language != kLangRussian && language != kLangEnglish) return std::nullopt;
    const bool russian = language == kLangRussian;
    const char* label = nullptr;
    switch (model) {
    case 18: label = russian ? "ЗАНДО-Е" : "ZANDO-E"; break;
    case 19: label = russian ? "ЗАНДО-М1" : "ZANDO-M1"; break;
    case 16: label = russian ? "ЗАНДО-М" : "ZANDO-M"; break;
    default: label = russian ? "ЗАНДО" : "ZANDO"; break;
    }
    char caption[160];
    std::snprintf(caption, sizeof caption, "%s%s Dev.№ %u / Slot № %u %.*s", label,
                  russian ? " МДВР (1К) " : " TDMA (1CH) ", static_cast<unsigned>(devNum),
                  static_cast<unsigned>(slotNum), static_cast<int>(ProgramVersion.size()), ProgramVersion.data());
    return std::string(caption);
}

}  // namespace prog
