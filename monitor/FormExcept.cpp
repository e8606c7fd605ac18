/*
 * A dialog that stays on top and collects the exceptions no handler caught. The first message
 * fills the label. Each exception appends its message and its stack lines to the text box, with a
 * blank line between exceptions. The copy button puts the whole text on the clipboard. A language
 * change redoes the form's texts but keeps the message that was shown.
 */
#include "monitor/FormExcept.h"

#include "ui_FormExcept.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>

TFormExcept::TFormExcept(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormExcept>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    connect(ui->ButtonCopy, &QPushButton::clicked, this, &TFormExcept::ButtonCopyClick);
    connect(ui->ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
}

TFormExcept::~TFormExcept() = default;

void TFormExcept::addException(const std::string &message, const std::vector<std::string> &stack) {
    const QString text = QString::fromStdString(message);
    // m_shown counts the calls. Only the first one sets the label. Every later one first adds an
    // empty line to separate it from the previous exception.
    if (m_shown++ == 0)
        ui->LabelError->setText(text);
    else
        ui->RichEdit->appendPlainText(QString());
    ui->RichEdit->appendPlainText(text);
    for (const std::string &line : stack)
        ui->RichEdit->appendPlainText(QString::fromStdString(line));
}

QString TFormExcept::contents() const {
    return ui->RichEdit->toPlainText();
}

void TFormExcept::ButtonCopyClick() {
    // Selecting everything first makes copy() take the whole text, not the user's selection. The
    // text stays selected afterwards.
    ui->RichEdit->selectAll();
    ui->RichEdit->copy();
}

void TFormExcept::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The message shown stays: only the form's own texts change.
        const QString message = ui->LabelError->text();
        ui->retranslateUi(this);
        ui->LabelError->setText(message);
    }
    QDialog::changeEvent(event);
}
