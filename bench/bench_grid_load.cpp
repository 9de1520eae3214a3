// Loading a reference string grid with 10,000 rows of 4 texts, against filling a plain
// QTableWidget with the same texts: the time of each (median of several runs, each into a new,
// shown widget) and the number of times the grid's cells are painted during and after its load.
// Aim: the load at most 3 times the plain fill, and one paint.
//
// Run it with bench/run.sh bench_grid_load (offscreen).

#include "controls/TColCollectionItem.h"
#include "controls/TRefStringGrid.h"
#include "json/JsonValue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rows = 10000;
constexpr int Columns = 4;
constexpr int Runs = 7;

QString Text(int row, int column)
{
    return QStringLiteral("record %1, field %2").arg(row).arg(column);
}

class PaintCounter final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Lets the widgets paint what is due.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct GridRun
{
    double ms;
    int paints;
};

GridRun LoadGrid(const JsonValue& rows)
{
    TRefStringGrid grid;
    grid.SetFixedCols(0);
    grid.SetColCount(Columns);
    for (int c = 0; c < Columns; ++c)
        grid.Columns().Items(c)->SetValueType(vt_String);
    grid.Loaded();
    grid.resize(800, 600);
    grid.show();
    Settle();
    PaintCounter counter;
    grid.viewport()->installEventFilter(&counter);
    QElapsedTimer timer;
    timer.start();
    grid.LoadFromJson(rows);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    Settle();
    if (grid.RowCount() != Rows + 1 || grid.Cells(3, Rows) != Text(Rows - 1, 3))
        qFatal("the grid was not loaded");
    return {ms, counter.paints};
}

double FillTable()
{
    QTableWidget table;
    table.resize(800, 600);
    table.show();
    Settle();
    QElapsedTimer timer;
    timer.start();
    table.setColumnCount(Columns);
    table.setRowCount(Rows + 1);
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c)
            table.setItem(r + 1, c, new QTableWidgetItem(Text(r, c)));
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    Settle();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    JsonValue rows = JsonValue::makeArray();
    for (int r = 0; r < Rows; ++r) {
        JsonValue row = JsonValue::makeArray();
        for (int c = 0; c < Columns; ++c)
            row.append(JsonValue::makeString(Text(r, c)));
        rows.append(row);
    }

    std::vector<double> loads;
    std::vector<double> fills;
    std::vector<int> paints;
    for (int run = 0; run < Runs; ++run) {
        const GridRun grid = LoadGrid(rows);
        loads.push_back(grid.ms);
        paints.push_back(grid.paints);
        fills.push_back(FillTable());
    }
    const double load = Median(loads);
    const double fill = Median(fills);
    std::printf("TRefStringGrid::LoadFromJson, %d rows x %d columns: %.1f ms (median of %d)\n", Rows, Columns,
                load, Runs);
    std::printf("plain QTableWidget filled with the same texts:      %.1f ms\n", fill);
    std::printf("ratio: %.2f (aim: at most 3)\n", load / fill);
    std::printf("paint events of the grid per load: %d", paints.front());
    for (size_t i = 1; i < paints.size(); ++i)
        std::printf(", %d", paints[i]);
    std::printf(" (aim: 1)\n");
    return 0;
}
