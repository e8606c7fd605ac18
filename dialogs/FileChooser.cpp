/*
 * Supplies the configuration dialog's file choosers. Free functions write an entry's size, type
 * and date in the interface's language. ChooserEntries sits between Qt's file model and the view:
 * it replaces those three columns, hides files the user cannot run when listing programs, and
 * sorts folders first. FileChooser sets up Qt's own chooser with that proxy and, on accept,
 * refuses a typed file the user cannot run. The proxy acts only when its source is a
 * QFileSystemModel; over any other source it falls back to the base class.
 */
#include "dialogs/FileChooser.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QMessageBox>

#include <iterator>

// Both conditions are needed: a folder with its execute bit set is not a program.
bool IsRunnableProgram(const QFileInfo &file) {
    return file.isFile() && file.isExecutable();
}

QString FileSizeText(qint64 bytes) {
    // Under 1024 the byte count is written whole, with no decimals.
    if (bytes < 1024)
        return ChooserEntries::tr("%1 octets").arg(bytes);
    const QString units[] = {ChooserEntries::tr("Kio"), ChooserEntries::tr("Mio"),
                             ChooserEntries::tr("Gio"), ChooserEntries::tr("Tio")};
    // The value is divided by 1024 until it falls below 1024 or the last unit is reached. Example:
    // 5 242 880 bytes gives 5120 at this line, then 5 after one loop, so "5.00 Mio".
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // The second condition keeps unit inside the array: past Tio the value is simply left above
    // 1024.
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    // QString::number ignores the locale, so the decimal point is always ".".
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + units[unit];
}

QString FileTypeText(const QFileInfo &file) {
    if (file.isDir())
        return ChooserEntries::tr("Dossier");
    const QString suffix = file.suffix();
    // Example: "report.txt" gives the "Fichier %1" text with "TXT"; a file with no suffix gets the
    // plain word.
    return suffix.isEmpty() ? ChooserEntries::tr("Fichier")
                            : ChooserEntries::tr("Fichier %1").arg(suffix.toUpper());
}

QString FileDateText(const QDateTime &modified) {
    return modified.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}

ChooserEntries::ChooserEntries(Listing listing, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_listing(listing) {
    // Numeric mode puts "file2" before "file10"; with case ignored, this is the name order
    // lessThan falls back to.
    m_names.setNumericMode(true);
    m_names.setCaseSensitivity(Qt::CaseInsensitive);
}

QVariant ChooserEntries::data(const QModelIndex &index, int role) const {
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    // Only the display text of columns 1 to 3 is replaced; the name column, icons and every other
    // role stay Qt's.
    if (files == nullptr || role != Qt::DisplayRole || index.column() == 0)
        return QSortFilterProxyModel::data(index, role);
    // The columns of Qt's file model: name, size, type, date.
    const QFileInfo file = files->fileInfo(mapToSource(index));
    switch (index.column()) {
    case 1:
        // A folder shows an empty size.
        return file.isDir() ? QString() : FileSizeText(file.size());
    case 2:
        return FileTypeText(file);
    case 3:
        return FileDateText(file.lastModified());
    default:
        return QSortFilterProxyModel::data(index, role);
    }
}

bool ChooserEntries::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    // Rows are filtered only when listing programs over a file model; otherwise every row stays.
    if (m_listing == Listing::AllFiles || files == nullptr)
        return true;
    const QModelIndex index = files->index(sourceRow, 0, sourceParent);
    if (files->isDir(index))
        return true; // the way to a program
    return IsRunnableProgram(files->fileInfo(index));
}

bool ChooserEntries::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (files == nullptr)
        return QSortFilterProxyModel::lessThan(left, right);
    const QFileInfo a = files->fileInfo(left), b = files->fileInfo(right);
    // In ascending order a folder comes before a file on every column; within one kind the column
    // decides.
    if (a.isDir() != b.isDir())
        return a.isDir();
    switch (left.column()) {
    case 1:
        if (a.size() != b.size())
            return a.size() < b.size();
        break;
    case 2:
        if (const int order = m_names.compare(FileTypeText(a), FileTypeText(b)); order != 0)
            return order < 0;
        break;
    case 3:
        if (a.lastModified() != b.lastModified())
            return a.lastModified() < b.lastModified();
        break;
    default:
        break;
    }
    // Equal sizes, types or dates, and the name column itself, are ordered by the collated file
    // name.
    return m_names.compare(a.fileName(), b.fileName()) < 0;
}

FileChooser::FileChooser(QWidget *parent, const QString &folder, const QString &filter,
                         ChooserEntries::Listing listing)
    : QFileDialog(parent, QString(), folder, filter)
    , m_listing(listing) {
    // The chooser returns one file that exists.
    setFileMode(QFileDialog::ExistingFile);
    // Qt's own chooser: a desktop's chooser would ignore the filter on executables and the
    // texts of its entries.
    setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the proxy's parent and deletes it.
    setProxyModel(new ChooserEntries(listing, this));
}

void FileChooser::accept() {
    // A folder typed is opened, a name that does not exist refused, by Qt's own chooser.
    const QStringList files = selectedFiles();
    // Only a single chosen name is checked; a folder or missing name goes on to
    // QFileDialog::accept. Returning early keeps the chooser open.
    if (m_listing == ChooserEntries::Listing::Programs && files.size() == 1) {
        const QFileInfo file(files.constFirst());
        if (file.isFile() && !IsRunnableProgram(file)) {
            QMessageBox::warning(this, QStringLiteral("Brumacast"),
                                 tr("%1\nCe fichier n'est pas un programme que vous pouvez "
                                    "exécuter.")
                                     .arg(file.absoluteFilePath()));
            return;
        }
    }
    QFileDialog::accept();
}
