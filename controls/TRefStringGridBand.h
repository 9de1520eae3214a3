#pragma once

#include <QWidget>

class TRefStringGrid;

// The fixed rows of a TRefStringGrid while the data is scrolled under them: laid over the top edge
// of the grid's viewport, it paints the fixed rows where they stay. It takes no clicks; wheel turns
// reach the grid.
class TRefStringGridBand final : public QWidget
{
    Q_OBJECT

public:
    explicit TRefStringGridBand(TRefStringGrid* grid);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Fixed cells are never selected: clicks end here, not on the data under the band.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TRefStringGrid* FGrid;
};
