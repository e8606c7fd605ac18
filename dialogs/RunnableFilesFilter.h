// The chooser of a program to run: it lists the folders and the files the user can run, and
// takes no other file, typed by hand or not. (QDir::Executable in a file dialog's filter hides
// every readable entry instead.)
#pragma once

#include <QFileDialog>
#include <QSortFilterProxyModel>

class QFileInfo;

// A file the user who runs the monitor may run (root included: any execute bit).
bool IsRunnableProgram(const QFileInfo &file);

class RunnableFilesFilter final : public QSortFilterProxyModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunnableFilesFilter)

public:
    explicit RunnableFilesFilter(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

// Qt's own file chooser listing through RunnableFilesFilter. A file the user cannot run, typed
// in its name field, is refused with a message and the chooser stays open.
class ProgramChooser final : public QFileDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgramChooser)

public:
    ProgramChooser(QWidget *parent, const QString &folder, const QString &filter);

    void accept() override;
};
