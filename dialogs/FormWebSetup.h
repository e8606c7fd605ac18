// The web-publishing dialog: wires its form to the controls' values (WebSetupForm); the rules
// live in WebSetupRules.
#pragma once

#include "dialogs/WebSetupRules.h"

#include <QDialog>

#include <cstdint>
#include <memory>

namespace Ui {
class TFormWebSetup;
}

class TFormWebSetup final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormWebSetup)

public:
    explicit TFormWebSetup(QWidget *parent = nullptr);
    ~TFormWebSetup() override;

    // The sizes the graphs have on screen as the dialog opens (the size buttons copy them).
    std::int32_t LX_AllGraphs = 0;
    std::int32_t LY_AllGraphs = 0;
    std::int32_t L_GraphWindDir = 0;
    std::int32_t LX_GraphWindSpeed = 0;
    std::int32_t LY_GraphWindSpeed = 0;

    // Fills the controls, the quality text included.
    void setForm(const WebSetupForm &form);
    WebSetupForm form() const;
    Ui::TFormWebSetup &controls() { return *ui; }

    // "Ok": every numeric edit, then every field, is checked before the dialog closes; a
    // refusal is shown, its control given the focus, and the dialog stays open.
    void accept() override;

protected:
    // A language switch: the form's texts change, what the controls hold stays.
    void changeEvent(QEvent *event) override;

private:
    void ButtonCurrentSizeGraphClick();
    void ButtonCurrentWindDirSizeClick();
    void ButtonWindSpeedSizeClick();
    void TrackBarJpegCompressChange();

    std::unique_ptr<Ui::TFormWebSetup> ui;
};
