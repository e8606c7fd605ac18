// The data table's model: one row per point of the display range, read from the history and
// turned into text only when the view draws it, so a year of one-minute points fills at once.
#pragma once

#include "monitor/DataTableRows.h"

#include <QAbstractTableModel>

class TDataTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDataTableModel)

public:
    explicit TDataTableModel(const TTDataStation &Data, QObject *parent = nullptr);

    // Counts the rows anew (the table's fill).
    void fill(const TDataTableOptions &options);
    // The headers and the cells' words in the interface's language, the rows as they were.
    void retranslate();
    const TDataTableSnapshot &table() const { return m_table; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void setHeaders();

    const TTDataStation &m_data;
    TDataTableSnapshot m_table;
    std::array<QString, kDataTableColumns> m_headers;
};
