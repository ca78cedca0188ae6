/*
 * Holds, for each translatable window, a constant table of rows that give the Russian and English
 * text of one property of one control, and looks those texts up. The small builders fill a
 * TTranslationRow with item 0 or a given item index, and TPair constants let several controls
 * share one text pair through overloads. kTables ties each window name to its rows.
 * FindTranslationTable picks a table by window name, and TranslatedText turns one row into the
 * text for a language, building the main caption and the version line from the board and
 * ProgramVersion rather than from the row's texts alone. All the data is constexpr, and the
 * functions only read it.
 */
#include "text/Translations.h"

#include <array>

#include "text/StringsClassUnit.h"

namespace prog {

namespace {

using P = TTextProperty;

// A row with an empty control name, the Caption property and item 0. Every table except kMainRows
// starts with one, for the window's own title. Only five fields are given, so the built-text field
// is left to its default and TranslatedText returns the row's own text.
constexpr TTranslationRow Window(std::string_view ru, std::string_view en) { return {{}, P::Caption, 0, ru, en}; }
// Caption of a named control; item stays 0, since only list entries use an index. The TPair
// overload below forwards here.
constexpr TTranslationRow Caption(std::string_view control, std::string_view ru, std::string_view en) {
    return {control, P::Caption, 0, ru, en};
}
// Hint of a named control, item 0. A control may have both a Caption and a Hint row, as bSignal
// and Label1 do in kMainRows, because rows differ by property.
constexpr TTranslationRow Hint(std::string_view control, std::string_view ru, std::string_view en) {
    return {control, P::Hint, 0, ru, en};
}
// One entry of a list control, `item` being its index as the tables number them from 0. Entries
// without a row keep their texts; for example, cbFilter lists only 7 to 9.
constexpr TTranslationRow Item(std::string_view control, int32_t item, std::string_view ru, std::string_view en) {
    return {control, P::Item, item, ru, en};
}
// Plot texts: the caller names the property, which in the tables below is XAxis, YAxis, Title or
// Levels. The item is 0 as for captions.
constexpr TTranslationRow Plot(std::string_view control, TTextProperty property, std::string_view ru,
                               std::string_view en) {
    return {control, property, 0, ru, en};
}

// Texts that several controls share.
struct TPair {
    // Russian text of a shared label or hint.
    std::string_view ru;
    // English text of the same label or hint.
    std::string_view en;
};
// Each pair is spelled once and reached through the TPair overloads below. Controls that share a
// pair, such as Label4 and Label16, or tbRefresh and ToolButton3, therefore carry identical texts
// in both languages. A control whose English differs is given literal texts instead: Label40 uses
// "Speed", not kRelativeSpeed.
constexpr TPair kRelativeSpeed{"Относительная скорость", "Relative speed"};
constexpr TPair kPacketSize{"Размер пакета", "Packet size"};
constexpr TPair kAddIqPolynome{"Адд. скремблер IQ полином", "Add. scrambler IQ polynome"};
constexpr TPair kAddIqSet{"Адд. скремблер IQ установка", "Add. scrambler IQ set"};
constexpr TPair kInfSetShift{"Смещение установки скремблера инф.", "Inf. scrambler set shift"};
constexpr TPair kInfPolynome{"Инф. скремблер полином", "Inf. scrambler polynome"};
constexpr TPair kInfSet{"Инф. скремблер установка", "Inf. scrambler set"};
constexpr TPair kChannelOrder{"Пер-ка подканалов", "Channel order"};
constexpr TPair kCarrierSync{"Синхронизация по несущей частоте", "Carrier frequency synchronization"};
constexpr TPair kClockSync{"Синхронизация по тактовой частоте", "Clock frequency synchronization"};
constexpr TPair kRefresh{"Вернуть график в исходное состояние", "Return to initial condition"};
constexpr TPair kZoomIn{"Увеличить график по оси Х", "Zoom in X axis"};
constexpr TPair kZoomOut{"Уменьшить график по оси Х", "Zoom out X axis"};
constexpr TPair kZoomOrHand{"Режим увеличения или перемещения графика", "Zoom or hand mode"};
constexpr TPair kUndo{"Предыдущий вид графика", "Undo zoom"};
constexpr TPair kRedo{"Следующий вид графика", "Redo zoom"};
constexpr TPair kSetFrequencies{"Установка несущей и тактовой частоты", "Set carrier and clock frequency"};
constexpr TPair kQuantity{"Количество отсчетов", "Quantity of readout"};
constexpr TPair kValue{"Значение", "Value"};
constexpr TPair kKHz{"кГц", "KHz"};
constexpr TPair kDB{"дБ", "dB"};

// These overloads take a TPair in place of the two texts and only unpack it, so a shared pair
// gives exactly the same row as writing its texts out.
constexpr TTranslationRow Caption(std::string_view control, TPair text) { return Caption(control, text.ru, text.en); }
constexpr TTranslationRow Hint(std::string_view control, TPair text) { return Hint(control, text.ru, text.en); }
constexpr TTranslationRow Plot(std::string_view control, TTextProperty property, TPair text) {
    return Plot(control, property, text.ru, text.en);
}

// Rows of fmImit (see kTables). Control names count only within their own window's table, so
// Label1 here and Label1 in kMainRows or kOptionsRows are different controls.
constexpr TTranslationRow kImitRows[] = {
    Window("Имитатор", "Simulator"),
    Caption("Label1", "Имя файла", "File name"),
    Caption("Label2", "Несущая, КГц", "Carrier, KHz"),
    Caption("Label3", "Тактовая, КГц", "Clock, KHz"),
    Caption("BitBtn1", "Применить", "Apply"),
};

// The Russian column repeats the form's built-in texts (hints without a final full stop), so
// that a switch back to Russian restores the window as it was built.
constexpr TTranslationRow kMainRows[] = {
    {{}, P::Caption, 0, {}, {}, TBuiltText::MainCaption},
    // Menus and menu items.
    Caption("mFile", "Файл", "File"),
    Caption("mOpenConf", "Загрузить конфигурацию...", "Load configuration..."),
    Caption("mSaveConf", "Сохранить конфигурацию...", "Save configuration..."),
    Caption("mOpenDec", "Загрузить конфигурацию декодера...", "Load decoder configuration..."),
    Caption("mSaveDec", "Сохранить конфигурацию декодера...", "Save decoder configuration..."),
    Caption("N7", "Загрузить параметры демодулятора...", "Load demodulator parameters..."),
    Caption("N6", "Сохранить параметры демодулятора...", "Save demodulator parameters..."),
    Caption("GroupBox1", "Счётчик пакетов", "Packet counter"),
    Caption("mConfig", "Настройки", "Options"),
    Caption("mExit", "Выход", "Exit"),
    Caption("mView", "Просмотр", "Viewing"),
    Caption("mVectDiag", "Векторная диаграмма", "I/Q Constellation"),
    Caption("mPanorama", "Панорама (72 МГц)", "Panorama(72 MHz)"),
    Caption("mSpectr", "Спектр", "Spectrum"),
    Caption("mHistogramm", "Гистограмма", "Histogram"),
    Caption("mCondition", "Режим", "Mode"),
    Caption("N4", "БД", "DB"),
    Caption("mDBOpen", "Открыть редактор БД", "Open DB editor"),
    Caption("mSaveCur", "Сохранить в текущую таблицу", "Save to current table"),
    Caption("mInf", "Справка", "Help"),
    Caption("mHelp", "Помощь", "Contents"),
    Caption("mAbout", "О программе", "About ZANDO-M"),  // the same English text for every model
    // Demodulator tab.
    Caption("tsDem", "Демодулятор", "Demodulator"),
    Caption("tsDec", "Декодер", "Decoder"),
    Caption("tsRec", "Запись", "Recording"),
    Caption("cbPaket", "Пакетный режим", "Burst mode"),
    Caption("StaticText1", "Вид модуляции", "Modulation"),
    Caption("StaticText2", "Несущая частота, кГц", "Carrier frequency, KHz"),
    Caption("StaticText3", "Тактовая частота, кГц", "Clock frequency, KHz"),
    Caption("StaticText4", "Цифровой фильтр", "Digital filter"),
    Caption("StaticText5", "Полоса ФАПЧ", "PLL band"),
    Caption("StaticText6", "Шаг перестройки, кГц", "Tune step, KHz"),
    Caption("cbClkFreqMon", "Слежение за тактовой", "Clock tracking"),
    Caption("cbCarFreqMon", "Слежение за несущей", "Carrier tracking"),
    Caption("gbFreqMes", "Измерение частот", "Frequency measurement"),
    Caption("Label29", "Несущая, кГц", "Carrier, KHz"),
    // Decoder tab: the first unique word, the second (the same texts), the common settings.
    Caption("CategoryPanel1", "Уникальное слово 1", "Unique word 1"),
    Caption("CategoryPanel2", "Уникальное слово 2", "Unique word 2"),
    Caption("CategoryPanel3", "Общие настройки", "Common options"),
    Caption("Label4", kRelativeSpeed),
    Caption("Label5", kPacketSize),
    Caption("Label6", kAddIqPolynome),
    Caption("Label8", kAddIqSet),
    Caption("Label10", kInfSetShift),
    Caption("Label11", kInfPolynome),
    Caption("Label12", kInfSet),
    Caption("Label16", kRelativeSpeed),
    Caption("Label17", kPacketSize),
    Caption("Label18", kAddIqPolynome),
    Caption("Label19", kAddIqSet),
    Caption("Label20", kInfSetShift),
    Caption("Label21", kInfPolynome),
    Caption("Label22", kInfSet),
    Caption("Label28", "Размер вывод. пакетов", "Output packet size"),
    Caption("CheckBox1", kChannelOrder),
    Caption("CheckBox2", "Инверсия сигнала", "Signal inversion"),
    Caption("Label30", "Скремблер инф.", "Inf. scrambler"),
    Caption("cbAPCH", "Авт. подстройка частоты", "Auto. frequency control"),
    Caption("Label15", "Адрес", "Address"),
    Caption("Label23", "Длина", "Length"),
    Caption("Label31", "Тактовая, кГц", "Clock, KHz"),
    Caption("Label32", "Обработано пакетов", "Packets processed"),
    Caption("Label33", "Режимы АРУ", "AGC mode"),
    Caption("Label34", "Записано", "Recorded"),
    Caption("Label35", "Вер. ошибки", "Error prob."),
    // Gain and lock panel.
    Caption("chbRru1", "РРУ1", "MGC1"),
    Caption("chbRru2", "РРУ2", "MGC2"),
    Caption("Label1", "ВН", "CS"),
    Caption("Label2", "ТЧ", "TS"),
    Caption("bDecLoad", "Загрузить декодер", "Load decoder"),
    Caption("Label36", "Тип декодера", "Decoder type"),
    // Record tab.
    Caption("StaticText23", "Источник записи", "Record source"),
    Caption("StaticText26", "Место записи", "Record target"),
    Caption("StaticText27", "Файл записи", "Record file"),
    Caption("bSignal", "Сигнал", "Signal"),
    Caption("bBitFlow", "Битовый поток", "Bit stream"),
    Caption("bRecStart", "Старт", "Start"),
    Caption("bRecStop", "Стоп", "Stop"),
    Caption("bSigParams", "Параметры сигнала", "Signal options"),
    Caption("N8", "Имитатор", "Simulator"),
    // DVB-RCS page.
    Caption("CategoryPanel5", "Параметры DVB-RCS", "DVB-RCS options"),
    Caption("Label39", kPacketSize),
    Caption("Label40", "Относительная скорость", "Speed"),
    Caption("Label41", "Порядок бит", "Bit order"),
    Caption("CheckBox5", kChannelOrder),
    Caption("CheckBox6", "Инверсия сигнала", "Spectrum inversion"),
    // Hints.
    Hint("cbModKind", "Вид модуляции", "Modulation"),
    Hint("edCarrFreq", "Несущая частота, кГц: ввод по Enter", "Carrier frequency, KHz: set by Enter"),
    Hint("edClockFreq", "Тактовая частота, кГц: ввод по Enter", "Clock frequency, KHz: set by Enter"),
    Hint("cbFilter", "Цифровой фильтр демодулятора", "Demodulator digital filter"),
    Hint("cbFapch", "Полоса ФАПЧ", "PLL band"),
    Hint("edPerStep", "Шаг перестройки частоты кнопками, кГц: ввод по Enter", "Tune step of the buttons, KHz: set by Enter"),
    Hint("sbCarrFreq", "Перестройка несущей частоты на шаг", "Tune carrier frequency by one step"),
    Hint("sbClockFreq", "Перестройка тактовой частоты на шаг", "Tune clock frequency by one step"),
    Hint("sbSetMesCarr", "Установить измеренную несущую частоту", "Set measured carrier frequency"),
    Hint("sbSetMesClock", "Установить измеренную тактовую частоту", "Set measured clock frequency"),
    Hint("edCarrFreqMon", "Измеренная несущая частота, кГц", "Measured carrier frequency, KHz"),
    Hint("edClockFreqMon", "Измеренная тактовая частота, кГц", "Measured clock frequency, KHz"),
    Hint("edAru1Hard", "Первая ступень усиления; щелчок выбирает регулируемую часть",
         "First gain stage; a click chooses the part to adjust"),
    Hint("edAru1Soft", "Плавный аттенюатор первой ступени", "Fine attenuator of the first stage"),
    Hint("sbRRU1", "Ручная регулировка первой ступени усиления", "Manual gain control of the first stage"),
    Hint("sbRRU2", "Ручная регулировка второй ступени усиления", "Manual gain control of the second stage"),
    Hint("edAru2", "Вторая ступень усиления", "Second gain stage"),
    Hint("edDecErrors", "Вероятность битовой ошибки на входе декодера", "Bit error probability on decoder input"),
    Hint("iLedVN", kCarrierSync),
    Hint("iLedTH", kClockSync),
    Hint("cbRecSource", "Источник записываемых данных", "Source of recorded data"),
    Hint("bSignal", "Просмотр записанного сигнала", "View recorded signal"),
    Hint("bBitFlow", "Просмотр записанного битового потока", "View recorded bit stream"),
    Hint("bRecStart", "Начать запись", "Start recording"),
    Hint("bRecStop", "Остановить запись", "Stop recording"),
    Hint("edRecFileName", "Имя файла, в который производится запись сигнала", ""),  // no English hint
    Hint("edRecFileSize", "Объём записанных данных", "Amount of recorded data"),
    // List items; the others keep their texts (filter items 0 to 6 read the same in both).
    Item("cbModKind", 0, "ФМ2", "BPSK"),
    Item("cbModKind", 1, "ФМ4", "QPSK"),
    Item("cbFilter", 7, "Nyq - 0.4 н.ф.", "Nyq - 0.4 n.f."),
    Item("cbFilter", 8, "Nyq - 0.6 н.ф.", "Nyq - 0.6 n.f."),
    Item("cbFilter", 9, "Широкий", "Wide"),
    Item("ComboBox5", 0, "НСК К=7", "Vit. K=7"),
    Item("ComboBox2", 0, "Аддитивный", "Add."),
    Item("ComboBox2", 1, "Мультипликативный", "Mult."),
    Item("cbRecSource", 0, "АЦП", "ADC"),
    Item("cbRecSource", 1, "I/Q - 8 бит", "I/Q - 8 bit"),
    Item("cbRecSource", 2, "I/Q - 16 бит", "I/Q - 16 bit"),
    Item("cbRecSource", 3, "Декодер", "Decoder"),
    Item("cbRecDest", 0, "Файл", "File"),
    Item("cbRecDest", 1, "Общая память", "Common memory"),
    Item("ComboBox7", 0, "Прямой", "Forward"),
    Item("ComboBox7", 1, "Обратный", "Reverse"),
    // Controls of the form that carry texts of their own and would otherwise stay Russian.
    Caption("CheckBox3", "Инверсия", "Inversion"),
    Caption("CheckBox4", "Запрет хвостовых бит", "No tail bits"),
    Item("ComboBox5", 1, "ССК 1/2 К=36 ФМ2", "Seq. 1/2 K=36 BPSK"),
    Item("ValueListEditor1", 0, "Адрес", "Address"),
    Item("ValueListEditor1", 1, "Длина", "Length"),
    Hint("BitBtn1", "Прочитать таблицу ССК", "Read the Seq. table"),
    Hint("BitBtn2", "Сброс счётчика пакетов", "Reset packet counter"),
    Hint("Label1", kCarrierSync),
    Hint("Label2", kClockSync),
};

// The register page (tbRegs, gbRWRegs to bReadReg) is translated with the rest although the
// dialog shows it only on request. The language list is never translated.
constexpr TTranslationRow kOptionsRows[] = {
    Window("Настройки", "Options"),
    Caption("tbFace", "Вид", "Appearance"),
    Caption("tbDem", "Демодулятор", "Demodulator"),
    Caption("tbHW", "Плата", "Board"),
    Caption("tbOther", "Разное", "Other"),
    Caption("tbPath", "Пути", "Paths"),
    Caption("tbRegs", "Регистры", "Registers"),
    Caption("gbFace", "Настройки внешнего вида", "Appearance options"),
    Caption("gbDemOptions", "Настройки демодулятора", "Demodulator options"),
    Caption("Label5", "Инверсия тактовой частоты", "Clock frequency inversion"),
    Caption("Label8", "Ограничение макс. усиления АРУ2", "Max. amplification restriction of AGC2"),
    Caption("Label12", "Режим работы", "Operating conditions"),
    Item("cbInverse", 0, "Нет", "No"),
    Item("cbInverse", 1, "Есть", "Yes"),
    Item("cbDemMode", 0, "L-конвертер", "L-converter"),
    Item("cbDemMode", 1, "ПЧ-140", "IF-140"),
    Item("cbDemMode", 2, "ПЧ-70", "IF-70"),
    Caption("gbHWInf", "Информация устройства", "Hardware information"),
    Caption("Label1", "Серийный номер устройства", "Serial number"),
    Caption("Label2", "Версия модуля", "Modul version"),
    Caption("StaticText20", "Температура ПЛИС DEM", "EPLD \"DEM\" temperature"),
    Caption("StaticText22", "Температура ПЛИС DEC", "EPLD \"DEC\" temperature"),
    Caption("cbLoadDecoder", "Загружать декодер при старте программы", "Load decoder on program start"),
    Caption("Label16", "Способ отбражения ОСШ", "SNR appearance"),
    Caption("GroupBox1", "Разные настройки", "Other options"),
    Caption("gbOther", "Настройки путей", "Paths options"),
    Caption("Label6", "Путь к программе просмотра сигнала :", "Signal viewing program path"),
    Caption("Label7", "Путь к программе просмотра битового потока :", "Bit stream viewing program path"),
    Caption("Label4", "Путь к базе данных :", "Database path :"),
    Caption("BitBtn1", "Закрыть", "Close"),
    Caption("gbRWRegs", "Чтение и запись регистров", "Writing and reading registers"),
    Caption("gbWriteReg", "Запись в регистр", "Write to register"),
    Caption("gbReadReag", "Чтение из регистра", "Read from register"),
    Caption("Label9", "Адрес", "Address"),
    Caption("Label10", "Значение", "Value"),
    Caption("Label11", "Адрес", "Address"),
    Caption("cbTimerReg", "Таймер", "Timer"),
    Caption("bWriteReg", "Запись", "Write"),
    Caption("bReadReg", "Чтение", "Read"),
    Caption("Label3", "Язык интерфейса", "Language"),
};

// The Panel row is built. TranslatedText appends ProgramVersion to its text, so the version shown
// follows that constant. Memo1's text is fixed and is used as written.
constexpr TTranslationRow kVerInfRows[] = {
    Window("О программе", "About"),
    {"Panel", P::Caption, 0, "Версия программы : ", "Version : ", TBuiltText::VersionLine},
    Caption("Memo1", "v1.00:\n- совместная поддержка устройств ЗАНДО-М, ЗАНДО-Е и ЗАНДО-М1",
            "v1.00:\n- joint support of the ZANDO-M, ZANDO-E and ZANDO-M1 boards"),
    Caption("bApply", "Закрыть", "Close"),
};

// Window title and one check box. All other controls of this window keep the texts they were built
// with.
constexpr TTranslationRow kVectDiagRows[] = {
    Window("Векторная диаграмма", "I/Q Constellation"),
    Caption("cbQamGrid", "Убрать паузы", "Delete pauses"),
};

// The SpectrScope rows label its axes with the shared kilohertz and decibel pairs. The zoom, undo
// and refresh hints use the same pairs as the panorama table, so the two windows' toolbars read
// alike.
constexpr TTranslationRow kSpectrRows[] = {
    Window("Спектр", "Spectrum"),
    Hint("tbRefresh", kRefresh),
    Caption("Label1", "Усреднение", "Averaging"),
    Caption("Label2", "Гармоника", "Harmonic"),
    Caption("Label3", "Кол-во точек", "FFT size"),
    Caption("Label4", "Опора, дБ", "Reference"),
    Hint("tbMaxVN", "Определение точного значения несущей частоты", "Find exact value of carrier frequency"),
    Hint("tbMaxTI", "Определение точного значения тактовой частоты", "Find exact value of clock frequency"),
    Plot("SpectrScope", P::XAxis, kKHz),
    Plot("SpectrScope", P::YAxis, kDB),
    Hint("tbZoomIn", kZoomIn),
    Hint("tbZoomOut", kZoomOut),
    Hint("tbZoomOrHand", kZoomOrHand),
    Hint("tbUndo", kUndo),
    Hint("tbRedo", kRedo),
};

constexpr TTranslationRow kHistoRows[] = {
    Window("Гистограмма", "Histogram"),
    Plot("SLScope2", P::Title, "I-канал", "I-channel"),
    Plot("SLScope2", P::YAxis, kQuantity),
    Plot("SLScope2", P::XAxis, kValue),
    Plot("SLScope1", P::Title, "Q-канал", "Q-channel"),
    Plot("SLScope1", P::YAxis, kQuantity),
    Plot("SLScope1", P::XAxis, kValue),
};

// The coarse page's toolbar buttons and their twins on the fine page carry the same hints.
constexpr TTranslationRow kPanRows[] = {
    Window("Панорама", "Panorama"),
    Hint("tbRefresh", kRefresh),
    Hint("ToolButton3", kRefresh),
    Hint("tbZoomIn", kZoomIn),
    Hint("tbZoomOut", kZoomOut),
    Hint("ToolButton5", kZoomIn),
    Hint("ToolButton6", kZoomOut),
    Hint("tbZoomOrHand", kZoomOrHand),
    Hint("ToolButton8", kZoomOrHand),
    Hint("tbUndo", kUndo),
    Hint("tbRedo", kRedo),
    Hint("ToolButton13", kUndo),
    Hint("ToolButton14", kRedo),
    Caption("Label1", "Усреднение", "Averaging"),
    Caption("Label3", "Скорость", "Speed"),
    Caption("Label2", "Опора, дБ", "Reference"),
    Item("cbSpeed", 0, "Низкая", "Low"),
    Item("cbSpeed", 1, "Средняя", "Medium"),
    Item("cbSpeed", 2, "Высокая", "High"),
    Caption("tbHard", "Грубо", "Rough"),
    Caption("tbSoft", "Точно", "Precise"),
    Caption("tbWaterFall", "ЧВД", "Sonogram"),
    Plot("HardScope", P::YAxis, kDB),
    Plot("HardScope", P::XAxis, kKHz),
    Plot("SoftScope", P::YAxis, kDB),
    Plot("SoftScope", P::XAxis, kKHz),
    Plot("ScopeWaterfall", P::YAxis, "МГц", "MHz"),
    Plot("ScopeWaterfall", P::Levels, kDB),
    Hint("tbSet", kSetFrequencies),
    Hint("ToolButton16", kSetFrequencies),
    Caption("Label4", "Центральная частота", "Central frequency"),
    Caption("Label5", "Полоса обзора", "View range"),
};

// Window title and labels of fmSignalP. Label4 and Label5 have English texts that differ from the
// Russian wording, and are kept as written.
constexpr TTranslationRow kSigparamRows[] = {
    Window("Параметры сигнала", "Signal options"),
    Caption("BitBtn1", "Применить", "Apply"),
    Caption("Label6", "Уникальное слово 1:", "Unique word 1:"),
    Caption("Label7", "Уникальное слово 2:", "Unique word 2:"),
    Caption("Label1", "Длина уникального слова", "Unique word length"),
    Caption("Label2", "Начальная фаза", "Start phase"),
    Caption("Label3", "Задержка пакета", "Packet delay"),
    Caption("Label4", "АРУ2 (больше порога)", "AGC2 (time high)"),
    Caption("Label5", "АРУ2 (меньше порога)", "AGC2 (time low)"),
};

// One entry per window: the window name, a second name, and the rows above. The size 9 is spelled
// out, so a tenth entry does not compile until it is raised. Each window name appears once, which
// FindTranslationTable relies on to return the only match.
constexpr std::array<TTranslationTable, 9> kTables{{
    {"fmImit", "TranslateImitForm", kImitRows},
    {"fmMain", "TranslateMainForm", kMainRows},
    {"fmOptions", "TranslateOptionsForm", kOptionsRows},
    {"fmVerInf", "TranslateVerInfForm", kVerInfRows},
    {"fmVectDiag", "TranslateVectDiagForm", kVectDiagRows},
    {"fmSpectr", "TranslateSpectrForm", kSpectrRows},
    {"fmHistogramm", "TranslateHistoForm", kHistoRows},
    {"fmPanorama", "TranslatePanForm", kPanRows},
    {"fmSignalP", "TranslateSigparamForm", kSigparamRows},
}};

}  // namespace

// A view of kTables in the order listed. kTables is a namespace-scope constant with static storage
// duration, so the span stays valid for the whole run and may be kept by callers.
std::span<const TTranslationTable> TranslationTables() { return kTables; }

// Linear search by exact comparison of the window name. The comparison is case-sensitive, unlike
// SameName: "fmMain" finds the second table, while "fmmain" finds none.
const TTranslationTable* FindTranslationTable(std::string_view window) {
    for (const TTranslationTable& table : kTables)
        if (table.window == window) return &table;
    // No table for that window name: the caller gets nullptr and has nothing to translate.
    return nullptr;
}

// Gives nullopt for an unknown language and otherwise a string. Built rows get their text from the
// board or from ProgramVersion, and every other row gives the column for the language. `board` is
// read only for the main caption.
std::optional<std::string> TranslatedText(const TTranslationRow& row, uint8_t language, const TCaptionBoard& board) {
    // Languages other than kLangRussian (0) and kLangEnglish (1) give nullopt rather than falling
    // back to Russian as ProgramMessage does, so the caller keeps the control's current text. This
    // check also comes before MainFormCaption's own identical check.
    if (language != kLangRussian && language != kLangEnglish) return std::nullopt;
    switch (row.built) {
    // The row's own texts are empty for this case. The caption comes from the board's model,
    // device number and slot number through MainFormCaption, which cannot return nullopt here
    // because the language was already checked.
    case TBuiltText::MainCaption:
        return MainFormCaption(language, board.model, board.devNum, board.slotNum);
    // The row's label followed by ProgramVersion, which starts with a blank. For Russian, "Версия
    // программы : " plus " v1.00" gives "Версия программы :  v1.00", with two blanks; for English
    // it gives "Version :  v1.00".
    case TBuiltText::VersionLine:
        return std::string(language == kLangRussian ? row.ru : row.en) + std::string(ProgramVersion);
    // Ordinary rows leave the switch and take the plain lookup below.
    case TBuiltText::None:
        break;
    }
    // The column for the language, exactly as written in the table and possibly empty. For
    // example, edRecFileName's English hint gives an empty string, not nullopt, so an English
    // switch sets that hint to nothing.
    return std::string(language == kLangRussian ? row.ru : row.en);
}

}  // namespace prog
