/*
 * Builds a page whose single button forwards its click as backupRequested; the main window answers
 * it by opening the backup dialog.
 */
#include "app/help_tab.h"

#include "platform/ui/widgets.h"

#include <QPushButton>
#include <QVBoxLayout>

HelpTab::HelpTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet4"));
    SpeedButton36 =
        platform::named(new QPushButton(QStringLiteral("数据备份"), this), "SpeedButton36");
    SpeedButton36->setMinimumSize(120, 32);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 24);
    page->addWidget(SpeedButton36, 0, Qt::AlignLeft | Qt::AlignTop);
    page->addStretch(1);
    connect(SpeedButton36, &QPushButton::clicked, this, &HelpTab::backupRequested);
}
