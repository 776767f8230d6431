#pragma once

#include "invoice/save_invoice.h"
#include "reference/picks.h"

#include <QDate>
#include <QImage>
#include <QTime>
#include <QVariantMap>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TGlobal;
class Tdbhouse;
class PreviewWindow;

// One item line of the entry tab: the visible name and amount, the hidden details.
struct ItemLine {
    QLineEdit* name = nullptr;   // pm
    QPushButton* pick = nullptr; // "选择"
    QLineEdit* model = nullptr;  // 规格 (gg), hidden
    QLineEdit* unit = nullptr;   // dw, hidden
    QLineEdit* qty = nullptr;    // sl, hidden
    QLineEdit* price = nullptr;  // dj, hidden
    QLineEdit* amount = nullptr; // je
};

// The tab "单据录入": one invoice being typed, its total kept in step with the line amounts
// and shown again in capitals.
class EntryTab : public QWidget {
    Q_OBJECT
public:
    EntryTab(TGlobal& global, Tdbhouse& house, QWidget* parent = nullptr);

    // Picks a date for the date button; nullopt when the user cancels. Set by the application.
    std::function<std::optional<QDate>(QWidget* parent)> pickDate;
    // Pick a payer or an item from their lists for the "选择" buttons; nullopt when nothing
    // was chosen. Set by the application.
    std::function<std::optional<reference::PayerPick>(QWidget* parent)> pickPayer;
    std::function<std::optional<reference::ItemPick>(QWidget* parent)> pickItem;

    // The state of a new invoice as the program's first showing leaves it.
    void fillForFirstShowing();
    // Refills the cashier list and the hidden business-item list from the database; both
    // boxes are left without text.
    void reloadLists();
    // Refills the cashier list alone, leaving it without text.
    void reloadCashiers();
    // Puts the keyboard focus on the first field of the invoice.
    void focusFirstField();

    // Fills the fields from a saved invoice (column → value, its key iid included), as
    // re-printing or changing it starts; the fields' change handlers run as for typing.
    void copyInvoice(const QVariantMap& invoice);

    // The invoice the tab shows, by column, as typed.
    invoice::InvoiceTexts invoiceTexts() const;

    void BitBtn1Click(); // "重填"
    void BitBtn4Click(); // "保存"
    void BitBtn6Click(); // ">>>"
    void BitBtn2Click(); // "打印预览"
    void BitBtn3Click(); // "打印设计"
    // Composes the QR payload into Edit55, draws its image into Image1 and saves it as
    // 555.bmp in the program folder. False when an error was shown.
    bool tobmpClick();

    // The payer's "选择".
    void BitBtn13Click();
    // The "选择" of item line `index` (0 to 3: BitBtn18 to BitBtn21).
    void pickItemLine(size_t index);

    // The operator logged in, for the print log and the voids; the cashier when not set.
    std::function<QString()> operatorName;

    // The clock of the payload's print time; tests fix it.
    std::function<QTime()> printClock = [] { return QTime::currentTime(); };

    // Header.
    QLineEdit* Edit1;  // 发票代码
    QLineEdit* Edit48; // 发票号码
    QLineEdit* Edit51; // 付款方式
    QLineEdit* Edit6;  // 付款方名称
    QPushButton* BitBtn13;
    QLineEdit* Edit49; // 付款方识别号
    QLineEdit* Edit3;  // 收款方名称
    QLineEdit* Edit50; // 收款方识别号
    QLineEdit* Edit4;  // 主管税务机关
    QLineEdit* Edit5;  // 开票日期
    QToolButton* BitBtn6;
    QComboBox* ComboBox11; // 收款员
    QLineEdit* Edit57;     // 行业类别

    std::array<ItemLine, 4> lines;
    QLineEdit* Edit8;  // 金额大写
    QLineEdit* Edit45; // 金额

    // Hidden values.
    QLineEdit* Edit2;      // 税控装置号
    QComboBox* ComboBox22; // 经营项目
    QLineEdit* Edit7;      // total of a copied-back invoice
    QLineEdit* Edit9;      // 税控码
    QLineEdit* Edit55;     // QR payload
    QLineEdit* editiid;    // key of the edited invoice, "0" for a new one

    // The QR symbol's options, on a panel that is never shown.
    QWidget* Panel2;
    QComboBox* ComboBox1; // 误差级别
    QComboBox* ComboBox2; // 型号
    QSpinBox* SpinEdit1;  // 模块尺寸
    QCheckBox* CheckBox1; // 日语(SHIFT JIS)
    QPushButton* tobmp;   // builds the QR image of the invoice
    QImage Image1;        // the invoice's QR picture, 453 x 377

    // Buttons.
    QPushButton* BitBtn1; // 重填
    QPushButton* BitBtn2; // 打印预览
    QPushButton* BitBtn4; // 保存
    QPushButton* BitBtn3; // 打印设计
    QPushButton* BitBtn5; // 退出

signals:
    // "退出" was pressed.
    void exitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool filterEvent(QObject* watched, QEvent* event);
    void buildControls();
    void buildLayout();
    void connectPicks();
    void startNewInvoice(bool firstShowing);
    // Numbered forms (entry_tab_forms.cpp).
    QString currentOperator() const;
    qint64 editedInvoice() const;
    // The seat's roll's code and next number into the fields (the clerk told when it is used up).
    void fillNextNumber();
    // False when another invoice or a void holds the code and number (the clerk was told, and
    // the offered number may have been taken into the fields).
    bool numberMayBeUsed(bool saving);
    // The code and the number (which may stay empty) read as the forms count them and written
    // back as kept; false after the clerk was told what is wrong with one.
    bool codeAndNumberRead();
    // Refuses a taken number before printing, logs every print and asks whether it came out
    // right; `code` and `number` are those the preview shows.
    void watchPrints(PreviewWindow* preview, const QString& code, const QString& number);
    void askPrintedCorrectly(PreviewWindow* preview, const QString& code, const QString& number);
    void clearItemLines();
    void lineAmountChanged();
    // Empty quantities and prices, then empty amounts (which recompute the total), become "0".
    void zeroEmptyFigures();
    void Edit45Change(const QString& text);
    void Edit7Change(const QString& text);
    QLineEdit* hiddenEdit(const char* name);

    TGlobal& global_;
    Tdbhouse& house_;
    bool totalling_ = false;
};
