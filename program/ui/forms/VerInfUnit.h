// The About box: the program's version and what it brought. Its texts follow the interface
// language through the translation tables. Modeless; created once at program start.
#ifndef PROGRAM_UI_VERINFUNIT_H
#define PROGRAM_UI_VERINFUNIT_H

#include <QWidget>

#include <memory>

namespace Ui {
class TfmVerInf;
}

namespace prog {

class TfmVerInf : public QWidget {
    Q_OBJECT

public:
    explicit TfmVerInf(QWidget* parent = nullptr);
    ~TfmVerInf() override;

    // Shows the box without making it modal (brought to the front when already shown).
    void ShowDialog();

private:
    std::unique_ptr<Ui::TfmVerInf> ui;
};

}  // namespace prog

#endif
