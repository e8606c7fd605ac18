// What the chooser of a program to run lists: the folders and the files the user can run.
// (QDir::Executable in a file dialog's filter hides every readable entry instead.)
#pragma once

#include <QSortFilterProxyModel>

class RunnableFilesFilter final : public QSortFilterProxyModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunnableFilesFilter)

public:
    explicit RunnableFilesFilter(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
