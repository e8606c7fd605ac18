// The second reduction of a series, column by column: hundreds of points of a long history
// share a column, and their dots and lines fall again and again on rows already painted. A dot,
// or a vertical line in the column, is dropped when every pixel it would paint already has its
// colour: the same dot was drawn in this column (or the rows were covered by red) since any
// operation of another colour last touched those rows. Pure: operations in, operations out.
#pragma once

#include "graphs/SeriesOps.h"

#include <array>
#include <cstdint>
#include <vector>

class ColumnFilter {
public:
    // For a picture `height` rows high; `stripsTop` and `stripsBottom`: the rows the conditions
    // strips paint.
    ColumnFilter(int height, int stripsTop, int stripsBottom);

    // The next operation, in painting order: false when it would change no pixel (true may
    // still be said of one that changes none).
    bool keep(const SeriesOp &op);

private:
    // Colours: the main series (red), the four small dots, the strips.
    static int classOf(const SeriesOp &op);

    bool redundant(const SeriesOp &op) const;
    void record(const SeriesOp &op);
    // The latest touch of the row by a class other than `cls`.
    std::uint32_t touchedByOthers(int cls, int row) const {
        const Row &r = m_rows[static_cast<std::size_t>(row)];
        return r.lastClass == cls ? r.otherTouch : r.lastTouch;
    }
    // Rows [first, last] all inside the picture, none touched by a class other than `cls`
    // after `since`.
    bool untouchedByOthers(int cls, int first, int last, std::uint32_t since) const;
    void touchRows(int cls, int first, int last, std::uint32_t sequence);

    // Per row of the picture. Sequence numbers count the operations drawn (0: none); those of
    // the column's run are above m_runStart.
    struct Row {
        std::uint32_t lastTouch = 0;        // the last operation touching the row...
        int lastClass = -1;                 // ...its class...
        std::uint32_t otherTouch = 0;       // ...and the last one of another class
        std::uint32_t redPixel = 0;         // the last red paint of the column's own pixel
        std::array<std::uint32_t, 5> dot{}; // per class: the last dot of the column there
    };
    int m_height;
    int m_stripsTop;
    int m_stripsBottom;
    std::uint32_t m_sequence = 0;
    std::uint32_t m_runStart = 0;
    int m_column = 0;
    bool m_haveColumn = false;
    std::vector<Row> m_rows;
};
