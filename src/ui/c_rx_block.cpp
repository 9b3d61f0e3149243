/*
 * Presents the rows of a block selection as a black and green list with check boxes and passes
 * each tick back to it. The constructor builds the controls, fills the list and only then connects
 * the signals. A tick on one row goes straight to the selection, while the select-all box changes
 * the selection first and redraws the marks from it. The row number is the only link between list
 * and selection, so both must keep the same order. OK closes the dialog only when the selection
 * accepts.
 */
#include "ui/c_rx_block.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/dialog_units.h"

namespace pellox {

namespace {

constexpr int kDialogFontPoints = 8;
const QColor kListBackground(0, 0, 0);
const QColor kListText(0, 255, 0);

QRect Place(const DialogUnits& du, const block_dialog::Rect& r) {
    return du.Rect(r.x, r.y, r.width, r.height);
}

// A control's place, grown about its centre to the size its style asks for: the dialog
// units follow the font, the style's indicators and frames do not.
void PlaceControl(QWidget* control, const DialogUnits& du, const block_dialog::Rect& r) {
    // A hint of 50x14 for a 40x10 place at left 100 moves the left edge to 95 and the top up by 2;
    // the new size then spans 95 to 144, still centred on 120. A smaller or invalid hint changes
    // nothing, as expandedTo takes the larger value of each dimension.
    QRect place = Place(du, r);
    const QSize asked = control->minimumSizeHint().expandedTo(place.size());
    place.adjust(-(asked.width() - place.width()) / 2, -(asked.height() - place.height()) / 2, 0,
                 0);
    place.setSize(asked);
    control->setGeometry(place);
}

}  // namespace

CRxBlock::CRxBlock(BlockSelection& selection, MessageSink& messages, QWidget* parent)
    : QDialog(parent), selection_(selection), messages_(messages) {
    // Set before any child exists, so that the controls inherit the font the dialog units are
    // measured from; PlaceControl's size hints depend on it too.
    const QFont font = DialogFont(kDialogFontPoints);
    setFont(font);
    const DialogUnits du(font);
    setWindowTitle(block_dialog::kCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(du.Size(block_dialog::kDialog.width, block_dialog::kDialog.height));

    list_ = new QTreeWidget(this);
    list_->setGeometry(Place(du, block_dialog::kList));
    list_->setColumnCount(2);
    list_->setHeaderLabels({block_dialog::kBlockColumn, block_dialog::kAddressColumn});
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    // Sorting would break the match between row numbers and the selection's indexes.
    list_->setSortingEnabled(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = list_->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    // A stretched last section would ignore the address column's width set below.
    header->setStretchLastSection(false);
    header->resizeSection(0, block_dialog::kBlockColumnWidth);
    header->resizeSection(1, block_dialog::kAddressColumnWidth);
    list_->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    list_->headerItem()->setTextAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = list_->palette();
    // All three groups are set, or the colours would change when the window loses the focus.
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
    PlaceControl(selectAll_, du, block_dialog::kSelectAll);

    ok_ = new QPushButton(block_dialog::kOkText, this);
    PlaceControl(ok_, du, block_dialog::kOkButton);
    ok_->setDefault(true);
    ok_->setAutoDefault(true);

    // Tab order as the resource lists the controls: OK, the list, the check box.
    setTabOrder(ok_, list_);
    setTabOrder(list_, selectAll_);

    Fill();
    connect(list_, &QTreeWidget::itemChanged, this, &CRxBlock::OnItemChanged);
    // Unlike toggled, clicked comes only from the user's action, not from a setChecked in code.
    connect(selectAll_, &QCheckBox::clicked, this, &CRxBlock::OnSelectAll);
    connect(ok_, &QPushButton::clicked, this, &CRxBlock::OnOk);
}

void CRxBlock::Fill() {
    // Setting items up must not be taken for the user's ticks; OnItemChanged ignores changes while
    // this flag is set.
    rendering_ = true;
    list_->clear();
    QList<QTreeWidgetItem*> items;
    for (const BlockRow& row : selection_.Rows()) {
        auto* item = new QTreeWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setText(0, QString::fromStdString(row.name));
        item->setText(1, QString::fromStdString(row.address));
        item->setTextAlignment(0, Qt::AlignCenter);
        item->setTextAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
        item->setForeground(0, kListText);
        item->setForeground(1, kListText);
        item->setBackground(0, kListBackground);
        item->setBackground(1, kListBackground);
        // Set for unchecked rows too: an item without a check state shows no box at all.
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
        items.append(item);
    }
    list_->addTopLevelItems(items);
    rendering_ = false;
}

// Updates the marks in place, so the current row and the scroll position survive, which a new Fill
// would lose.
void CRxBlock::RenderChecks() {
    rendering_ = true;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        list_->topLevelItem(i)->setCheckState(
            0, selection_.IsChecked(static_cast<std::size_t>(i)) ? Qt::Checked : Qt::Unchecked);
    }
    rendering_ = false;
}

void CRxBlock::OnItemChanged(QTreeWidgetItem* item, int column) {
    if (rendering_ || column != 0) return;
    const int row = list_->indexOfTopLevelItem(item);
    // A negative index would become a huge one in the cast below.
    if (row < 0) return;
    selection_.SetChecked(static_cast<std::size_t>(row), item->checkState(0) == Qt::Checked);
}

void CRxBlock::OnSelectAll(bool checked) {
    selection_.SetAll(checked);
    RenderChecks();
}

void CRxBlock::OnOk() {
    if (selection_.Accept(messages_)) accept();
}

// Escape and the title bar's close button give false. Ticks reach the selection as they are made,
// and nothing here takes them back on a cancel.
bool QtBlockSelector::Run(BlockSelection& selection) {
    CRxBlock dialog(selection, messages_, parent_.data());
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace pellox
