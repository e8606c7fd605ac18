// The data table's model: one row per point of a snapshot of the history, its texts made when
// the view asks for them, so a year of one-minute points fills at once.
#pragma once

#include "monitor/DataTableRows.h"

#include <QAbstractTableModel>

class TDataTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDataTableModel)

public:
    explicit TDataTableModel(QObject *parent = nullptr);

    // Shows the new snapshot.
    void fill(TDataTableSnapshot table);
    const TDataTableSnapshot &table() const { return m_table; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TDataTableSnapshot m_table;
    std::array<QString, kDataTableColumns> m_headers;
};
