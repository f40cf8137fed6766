#include "mapview.h"

MapView::MapView(QWidget* parent)
    : QWidget(parent)
{
}

void MapView::setCenter(double, double) {}
void MapView::clearGroup(int) {}
void MapView::addPoint(int, const QString&, double, double) {}
