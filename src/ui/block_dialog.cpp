/*
 * Shows the model's blocks as a checkable list and keeps the two in step. The BlockSelection holds
 * the truth: a click on a row is passed to it by row index, and "select all" changes the model
 * first and then redraws the checks from it. The list must therefore keep the model's row order.
 * Redrawing raises the same signal as a click, so rendering_ marks the dialog's own writes. The
 * runner wraps this in one modal call that reports whether the choice was accepted.
 */
#include "ui/block_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "ui/dialog_units.h"

namespace pellox {

namespace {

constexpr int kDialogFontPoints = 8;
// Margins of the dialog and spacing of its controls, in dialog units.
constexpr int kMarginUnits = 7;
constexpr int kSpacingUnits = 4;
constexpr int kColumns = 3;  // block, addresses, size
const QColor kListBackground(0, 0, 0);
const QColor kListText(0, 255, 0);
// Shared by the header and the rows, so that each title lines up with its column.
constexpr Qt::Alignment kColumnAlignment[kColumns] = {
    Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter};

}  // namespace

// The selection and the message sink are kept by reference and must outlive the dialog.
BlockDialog::BlockDialog(BlockSelection& selection, MessageSink& messages, QWidget* parent)
    : QDialog(parent), selection_(selection), messages_(messages) {
    const QFont font = DialogFont(kDialogFontPoints);
    setFont(font);
    const DialogUnits du(font);
    setWindowTitle(block_dialog::kCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    list_ = new QTreeWidget(this);
    list_->setColumnCount(kColumns);
    list_->setHeaderLabels(
        {block_dialog::kBlockColumn, block_dialog::kRangeColumn, block_dialog::kSizeColumn});
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    // The row index is the only link between an item and its block; sorting would make a click
    // change another block.
    list_->setSortingEnabled(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = list_->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    // The first column keeps this set width; FitColumns measures only the columns after it.
    header->resizeSection(0, block_dialog::kBlockColumnWidth);
    for (int column = 0; column < kColumns; ++column) {
        list_->headerItem()->setTextAlignment(column, kColumnAlignment[column]);
    }
    QPalette palette = list_->palette();
    // All three groups are set, or the colours would change when the window loses the focus or the
    // list is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, kListBackground);
        palette.setColor(group, QPalette::AlternateBase, kListBackground);
        palette.setColor(group, QPalette::Window, kListBackground);
        palette.setColor(group, QPalette::Text, kListText);
    }
    list_->setPalette(palette);
    list_->setAutoFillBackground(true);
    // The platform's check box would be drawn black on black: outline it in the text
    // colour and fill it when checked.
    list_->setStyleSheet(
        "QTreeWidget::indicator { width: 9px; height: 9px; border: 1px solid rgb(0,255,0);"
        " background: black; }"
        "QTreeWidget::indicator:checked { background: rgb(0,255,0); }");

    selectAll_ = new QCheckBox(block_dialog::kSelectAllText, this);
    ok_ = new QPushButton(block_dialog::kOkText, this);
    cancel_ = new QPushButton(block_dialog::kCancelText, this);
    // The platform's order of OK and Cancel.
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ok_, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    ok_->setAutoDefault(true);

    // The list takes what the dialog grows by; below it the check box on the left and the
    // buttons on the right.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(du.X(kSpacingUnits));
    bottom->addWidget(selectAll_);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(du.X(kMarginUnits), du.Y(kMarginUnits), du.X(kMarginUnits),
                               du.Y(kMarginUnits));
    layout->setSpacing(du.Y(kSpacingUnits));
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);

    // Tab order: OK, Cancel, the list, the check box; the focus starts on OK.
    setTabOrder(ok_, cancel_);
    setTabOrder(cancel_, list_);
    setTabOrder(list_, selectAll_);
    ok_->setFocus();

    // The rows must be in place before the columns are measured, and the columns measured before
    // the width below is computed. The signals are connected last, so this first filling reaches
    // no handler.
    Fill();
    FitColumns();
    // At first as high as it has always been, and as wide as its columns (with the scroll
    // bar beside them) and its bottom row need.
    const QMargins margins = layout->contentsMargins();
    // The scroll bar's width is counted whether or not one is showing, so its appearance does not
    // cover the size column.
    const int listWidth = header->length() + 2 * list_->frameWidth() +
                          list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    const int width =
        std::max(listWidth + margins.left() + margins.right(), layout->minimumSize().width());
    resize(width, std::max(du.Y(block_dialog::kDialogHeight), layout->minimumSize().height()));

    connect(list_, &QTreeWidget::itemChanged, this, &BlockDialog::OnItemChanged);
    // Uses clicked, which only a user's action or an explicit click raises, not a change of state
    // made by setChecked.
    connect(selectAll_, &QCheckBox::clicked, this, &BlockDialog::OnSelectAll);
    // OK goes through OnOk instead of straight to accept, because the model may refuse; Cancel
    // needs no such check.
    connect(ok_, &QPushButton::clicked, this, &BlockDialog::OnOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void BlockDialog::Fill() {
    rendering_ = true;
    list_->clear();
    // Items are gathered in model order and added in one call, so item i stands for row i of the
    // model.
    QList<QTreeWidgetItem*> items;
    for (const BlockRow& row : selection_.Rows()) {
        auto* item = new QTreeWidgetItem;
        // Replaces the default flags: a row can be selected and checked, but not dragged.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setText(0, QString::fromStdString(row.name));
        item->setText(1, QString::fromStdString(row.range));
        item->setText(2, QString::fromStdString(row.size));
        for (int column = 0; column < kColumns; ++column) {
            item->setTextAlignment(column, kColumnAlignment[column]);
            item->setForeground(column, kListText);
            item->setBackground(column, kListBackground);
        }
        // Only column 0 carries a check box, which is why OnItemChanged ignores changes in the
        // others.
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
        items.append(item);
    }
    list_->addTopLevelItems(items);
    rendering_ = false;
}

void BlockDialog::FitColumns() {
    // Every row counts, not only those in view; the title counts too.
    list_->header()->setResizeContentsPrecision(-1);
    for (int column = 1; column < kColumns; ++column) list_->resizeColumnToContents(column);
}

void BlockDialog::RenderChecks() {
    // Each setCheckState that changes an item raises itemChanged at once; without the flag, every
    // redrawn row would be written back to the model.
    rendering_ = true;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        list_->topLevelItem(i)->setCheckState(
            0, selection_.IsChecked(static_cast<std::size_t>(i)) ? Qt::Checked : Qt::Unchecked);
    }
    rendering_ = false;
}

void BlockDialog::OnItemChanged(QTreeWidgetItem* item, int column) {
    if (rendering_ || column != 0) return;
    const int row = list_->indexOfTopLevelItem(item);
    // An item that is not at the top level gives -1, which the cast below would turn into a huge
    // index.
    if (row < 0) return;
    selection_.SetChecked(static_cast<std::size_t>(row), item->checkState(0) == Qt::Checked);
}

// The rows are redrawn from the model instead of being set to `checked`, so the list shows what
// the model holds after SetAll.
void BlockDialog::OnSelectAll(bool checked) {
    selection_.SetAll(checked);
    RenderChecks();
}

void BlockDialog::OnOk() {
    // When the model refuses, the dialog stays open with its checks as they were, and the user can
    // correct them or cancel.
    if (selection_.Accept(messages_)) accept();
}

bool BlockDialogRunner::Run(BlockSelection& selection) {
    // The parent is a QPointer: if that window has been destroyed it yields null, and the dialog
    // opens without a parent. Checks reach `selection` as they are clicked, so after Cancel it can
    // still hold changes; the caller must go by the returned value.
    BlockDialog dialog(selection, messages_, parent_.data());
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace pellox
