#pragma once

#include <QWidget>

// Street map of the exam location. (Placeholder until the map widget lands.)
class MapView : public QWidget
{
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);

    void setCenter(double longitude, double latitude);
    void clearGroup(int group);
    void addPoint(int group, const QString& name, double longitude, double latitude);
};
