// The configuration dialog's file choosers: Qt's own chooser with its entries described in the
// interface's language, and for a program to run, only the folders and the files the user can
// run. (QDir::Executable in a file dialog's filter hides every readable entry instead.)
#pragma once

#include <QCollator>
#include <QFileDialog>
#include <QSortFilterProxyModel>

class QFileInfo;

// A file the user who runs the monitor may run (root included: any execute bit).
bool IsRunnableProgram(const QFileInfo &file);

// What a chooser shows of an entry, in the interface's language: the words come from the
// translation in use, numbers and dates are written as everywhere in the program ("." and
// dd/mm/yyyy). Qt's own texts follow the regional settings, its types the MIME data's English,
// and Debian's French catalogue of Qt lacks some of their words ("Folder").
QString FileSizeText(qint64 bytes);
QString FileTypeText(const QFileInfo &file);
QString FileDateText(const QDateTime &modified);

class ChooserEntries final : public QSortFilterProxyModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChooserEntries)

public:
    enum class Listing { AllFiles, Programs };
    explicit ChooserEntries(Listing listing, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    // Folders first, then by the column (names compared as Qt's file model compares them).
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    Listing m_listing;
    QCollator m_names;
};

// Qt's own chooser of an existing file, listing through ChooserEntries. With Programs, a file
// the user cannot run, typed in its name field, is refused with a message and the chooser
// stays open.
class FileChooser final : public QFileDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileChooser)

public:
    FileChooser(QWidget *parent, const QString &folder, const QString &filter,
                ChooserEntries::Listing listing);

    void accept() override;

private:
    ChooserEntries::Listing m_listing;
};
