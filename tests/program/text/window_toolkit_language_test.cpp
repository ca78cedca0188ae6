// Qt's own texts follow the language the operator chooses: a file dialog (Qt's own, as offscreen
// and on a plain X server), an edit field's context menu, the standard buttons, and the program's
// message boxes with them; switched in the settings dialog, back and forth. Without Qt's Russian
// translations Qt stays English and the program runs on.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ProgramGlobals.h"
#include "base/QtSystemDialogs.h"
#include "text/DialogTexts.h"
#include "text/StringsClassUnit.h"
#include "text/ToolkitTranslation.h"
#include "window_test_support.h"

using namespace prog;
using program_test::HasCyrillic;
using program_test::ProgramWindowTest;

namespace {

// Qt's own text of a Cancel button, in the language Qt speaks now.
QString QtCancel() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

struct TShownText {
    std::string what;
    QString text;
};

// Texts that Qt, not the program, gives: what the operator reads in a file dialog, in an edit
// field's context menu and on a button box.
std::vector<TShownText> QtOwnTexts(QLineEdit& edit) {
    std::vector<TShownText> texts;
    for (const QFileDialog::AcceptMode mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
        QFileDialog dialog(nullptr, QString(), QDir::tempPath());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(mode);
        const std::string kind = mode == QFileDialog::AcceptOpen ? "open dialog " : "save dialog ";
        texts.push_back({kind + "title", dialog.windowTitle()});
        for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            if (auto* l = dialog.findChild<QLabel*>(QLatin1String(label))) texts.push_back({kind + label, l->text()});
        if (auto* box = dialog.findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons()) texts.push_back({kind + "button", button->text()});
    }
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) texts.push_back({"context menu", action->text()});
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    for (QAbstractButton* button : buttons.buttons()) texts.push_back({"button box", button->text()});
    return texts;
}

// Qt speaks the language it spoke before the test again when the test ends, however it ends.
class TToolkitLanguageKept {
public:
    TToolkitLanguageKept()
        : russian_(HasCyrillic(QtCancel())) {}
    ~TToolkitLanguageKept() { UseToolkitLanguage(russian_ ? kLangRussian : kLangEnglish); }

private:
    bool russian_;
};

class ToolkitLanguage : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        if (HasFatalFailure()) return;
        kept_ = std::make_unique<TToolkitLanguageKept>();
        StringsObject = &strings;
    }
    void TearDown() override {
        StringsObject = nullptr;
        kept_.reset();
        ProgramWindowTest::TearDown();
    }
    // The settings dialog's language list, as the operator chooses from it.
    void ChooseLanguage(uint8_t language) {
        auto* list = control<QComboBox>(*windows->fmOptions, "cbLang");
        ASSERT_NE(list, nullptr);
        list->setCurrentIndex(language);
        emit list->activated(language);
        ASSERT_EQ(strings.Language, language);
    }
    QLineEdit& Field() { return *control<QLineEdit>(*windows->fmOptions, "edMaxARU2"); }

    TStringsClass strings;
    std::unique_ptr<TToolkitLanguageKept> kept_;
};

TEST_F(ToolkitLanguage, SettingsDialogTakesQtsOwnTextsAlongBackAndForth) {
    const QString folder = ToolkitTranslationsFolder();
    ASSERT_TRUE(QFileInfo::exists(folder + "/qtbase_ru.qm"))
        << folder.toStdString() << ": Qt's translations are missing (package qt6-translations-l10n, scripts/setup)";
    strings.Language = kLangEnglish;
    windows->fmOptions->ShowDialog();
    for (const uint8_t language : {kLangRussian, kLangEnglish, kLangRussian, kLangEnglish}) {
        SCOPED_TRACE(language == kLangRussian ? "Russian" : "English");
        ChooseLanguage(language);
        const std::vector<TShownText> texts = QtOwnTexts(Field());
        ASSERT_GE(texts.size(), 14u);
        for (const TShownText& t : texts) {
            if (QString(t.text).remove(QLatin1Char('&')) == QLatin1String("OK")) continue;  // Qt's Russian says OK too
            EXPECT_EQ(HasCyrillic(t.text), language == kLangRussian) << t.what << ": " << t.text.toStdString();
        }
        if (language == kLangEnglish) {
            EXPECT_EQ(texts[0].text.toStdString(), "Open");
            const auto said = [&](const char* what, const char* text) {
                return std::any_of(texts.begin(), texts.end(),
                                   [&](const TShownText& t) { return t.what == what && t.text.startsWith(text); });
            };
            EXPECT_TRUE(said("context menu", "&Undo"));
            EXPECT_TRUE(said("button box", "Cancel"));
        }
        // A box of the program: its title and buttons in the same language as Qt's.
        const std::unique_ptr<QMessageBox> box = TQtSystemDialogs::MakeBox(
            ProgramMessage(&strings, kMsgInadmissible), BoxTitle(TMsgIcon::Question), TMsgIcon::Question, TMsgButtons::YesNo,
            strings.Language);
        EXPECT_EQ(HasCyrillic(box->windowTitle()), language == kLangRussian);
        for (QAbstractButton* button : box->buttons()) EXPECT_EQ(HasCyrillic(button->text()), language == kLangRussian);
        EXPECT_EQ(HasCyrillic(box->text()), language == kLangRussian);
    }
    windows->fmOptions->close();
}

// A box whose text has a language of its own speaks it throughout, whatever the interface's.
TEST_F(ToolkitLanguage, BoxInALanguageOfItsOwn) {
    strings.Language = kLangRussian;
    UseToolkitLanguage(kLangRussian);
    const std::unique_ptr<QMessageBox> box = TQtSystemDialogs::MakeBox(
        "This device type is not supported", BoxTitle(TMsgIcon::Error, kLangEnglish), TMsgIcon::Error,
        TMsgButtons::YesNo, kLangEnglish);
    EXPECT_EQ(box->windowTitle().toStdString(), "Error");
    std::vector<std::string> buttons;
    for (QAbstractButton* button : box->buttons()) buttons.push_back(button->text().toStdString());
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"No", "Yes"}));
}

// Without the Russian file Qt keeps to English, also after it spoke Russian, and the program
// runs on; the file back, Russian again.
TEST_F(ToolkitLanguage, MissingTranslationsLeaveQtInEnglish) {
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("zando_no_qt_translations_" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    ASSERT_TRUE(UseToolkitLanguage(kLangRussian));
    EXPECT_TRUE(HasCyrillic(QtCancel()));
    EXPECT_FALSE(UseToolkitLanguage(kLangRussian, QString::fromStdString(empty.string())));
    for (const TShownText& t : QtOwnTexts(Field())) EXPECT_FALSE(HasCyrillic(t.text)) << t.what;
    EXPECT_TRUE(UseToolkitLanguage(kLangRussian));
    EXPECT_TRUE(HasCyrillic(QtCancel()));
    // A language without a table leaves Qt as it is.
    EXPECT_FALSE(UseToolkitLanguage(2));
    EXPECT_TRUE(HasCyrillic(QtCancel()));
    std::filesystem::remove_all(empty);
}

}  // namespace
