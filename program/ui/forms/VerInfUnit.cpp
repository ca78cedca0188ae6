/*
 * Builds the About box from its generated form, appends the program version to the panel's text
 * and closes the box from its button.
 */
#include "forms/VerInfUnit.h"

#include "text/StringsClassUnit.h"
#include "ui_VerInfUnit.h"

namespace prog {

TfmVerInf::TfmVerInf(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TfmVerInf>()) {
    ui->setupUi(this);
    // The flags make it a separate window whose title bar offers only a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The version line: the form's words and the program's version.
    ui->Panel->setText(ui->Panel->text() +
                       QString::fromUtf8(ProgramVersion.data(), static_cast<qsizetype>(ProgramVersion.size())));
    connect(ui->bApply, &QPushButton::clicked, this, &QWidget::close);
}

TfmVerInf::~TfmVerInf() = default;

void TfmVerInf::ShowDialog() {
    show();
    raise();
    activateWindow();
}

}  // namespace prog
