// BlockDialog: the block selection dialog of Erase (caption "Erase blocks"). It renders the
// block rows of the model (name, address range, size), forwards the check boxes,
// "Select/Deselect All" and OK to it, and closes with OK only when the model accepts.
// Cancel, Escape and the close box cancel. It may be resized: the list grows with it.
#pragma once

#include <QDialog>
#include <QPointer>

#include "operations/block_selection.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pellox {

class MessageSink;

class BlockDialog final : public QDialog {
    Q_OBJECT
public:
    BlockDialog(BlockSelection& selection, MessageSink& messages, QWidget* parent = nullptr);

    QTreeWidget* List() const { return list_; }
    QCheckBox* SelectAll() const { return selectAll_; }
    QPushButton* Ok() const { return ok_; }
    QPushButton* Cancel() const { return cancel_; }

private:
    void Fill();
    // The address and size columns as wide as their widest text and their title.
    void FitColumns();
    void RenderChecks();
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void OnSelectAll(bool checked);
    void OnOk();

    BlockSelection& selection_;
    MessageSink& messages_;
    QTreeWidget* list_ = nullptr;
    QCheckBox* selectAll_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool rendering_ = false;
};

// Runs a new BlockDialog modally for each Erase.
class BlockDialogRunner final : public BlockSelector {
public:
    explicit BlockDialogRunner(MessageSink& messages) : messages_(messages) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    bool Run(BlockSelection& selection) override;

private:
    MessageSink& messages_;
    QPointer<QWidget> parent_;
};

}  // namespace pellox
