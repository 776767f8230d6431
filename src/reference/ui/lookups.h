#pragma once

#include "reference/picks.h"
#include "reference/ui/lookup_dialog.h"

// The payer lookup "信息查询": payer units by name or by initials.
class TFormdcdwxx : public LookupDialog {
    Q_OBJECT
public:
    TFormdcdwxx(Tdbhouse& house, QWidget* parent = nullptr);

    // The payer for the entry tab's "选择", or nullopt when there is none or no choice.
    static std::optional<reference::PayerPick> pick(QWidget* parent, Tdbhouse& house);

protected:
    void search(const QString& pattern) override;
};

// The item lookup "品名信息": business items by name or by initials.
class TFormdcsp : public LookupDialog {
    Q_OBJECT
public:
    TFormdcsp(Tdbhouse& house, QWidget* parent = nullptr);

    // The item for one of the entry tab's item lines, or nullopt.
    static std::optional<reference::ItemPick> pick(QWidget* parent, Tdbhouse& house);

protected:
    void search(const QString& pattern) override;
};
