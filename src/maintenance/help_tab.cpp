/*
 * Builds the help tab, which holds one backup button. The button is disabled and pinned to the
 * top-left corner, with a stretch below it taking the remaining height.
 */
#include "maintenance/help_tab.h"

#include "platform/ui/widgets.h"

#include <QPushButton>
#include <QVBoxLayout>

HelpTab::HelpTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet4"));
    backupButton = platform::named(new QPushButton(QStringLiteral("数据备份"), this), "BitBtn22");
    backupButton->setMinimumSize(120, 32);
    backupButton->setEnabled(false); // until the backup dialog is there
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 24);
    page->addWidget(backupButton, 0, Qt::AlignLeft | Qt::AlignTop);
    page->addStretch(1);
}
