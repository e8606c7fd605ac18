// The dialog that shows an exception no handler caught: its message and the call stack of the
// place it was raised. Further exceptions while it is open are added to it.
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TFormExcept;
}

class TFormExcept final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormExcept)

public:
    explicit TFormExcept(QWidget *parent = nullptr);
    ~TFormExcept() override;

    // The first exception sets the message above; each one adds its message line and its
    // stack lines (none when no stack was kept) to the text below.
    void addException(const std::string &message, const std::vector<std::string> &stack);
    QString contents() const;

    Ui::TFormExcept &controls() { return *ui; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void ButtonCopyClick();

    std::unique_ptr<Ui::TFormExcept> ui;
    int m_shown = 0;
};
