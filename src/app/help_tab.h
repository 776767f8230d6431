#pragma once

#include <QWidget>

class QPushButton;

// The tab "在线帮助": the way to the database backup.
class HelpTab : public QWidget {
    Q_OBJECT
public:
    explicit HelpTab(QWidget* parent = nullptr);

    QPushButton* SpeedButton36; // "数据备份"

signals:
    void backupRequested();
};
