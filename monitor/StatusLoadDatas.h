// The small borderless form shown while stored readings load or the head's memory downloads.
#pragma once

#include <QWidget>

class QLabel;

class TStatusLoadDatas final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TStatusLoadDatas)

public:
    explicit TStatusLoadDatas(QWidget *parent = nullptr);

    QLabel *Label_s = nullptr;
    // Shows the form and paints it at once (the caller is about to block the event loop).
    void showNow();
    void setTextNow(const QString &text);
};
