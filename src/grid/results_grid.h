#pragma once

#include "find_text.h"
#include "results_model.h"

#include <QPointer>
#include <QTableView>
#include <QVector>

#include <functional>

#include <optional>
#include <tuple>
#include <vector>

class AdvGridFindDialog;
class Dialogs;
class FilterHeader;
class FilterPopup;

// The results grid (AdvStringGrid1): the header row is the horizontal header, every data row a
// row of the view; no editing in place. Row-selection mode selects whole rows (Ctrl+click toggles
// one), cell-selection mode single cells; in cell mode the rows that count are those of the
// current selection range, from the cell where the last click or drag started to the cursor.
// Display rows below are 0-based visible data rows; source rows are data rows of the loaded file.
class ResultsGrid final : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultsGrid)

public:
    // Messages (a search that found nothing, a paste that does not fit) go through the dialogs.
    explicit ResultsGrid(Dialogs& dialogs, QWidget* parent = nullptr);
    ~ResultsGrid() override;

    ResultsModel* resultsModel() const { return m_model; }
    FilterHeader* filterHeader() const { return m_header; }

    // Cells, filters, filtering and the sort column cleared: one empty header cell, no data row.
    void resetGrid();
    // Loads an Export-Csv file (header line and records). Throws std::runtime_error when the file
    // cannot be opened or read; malformed content loads as far as it goes.
    void loadCsvFile(const QString& path);
    // A refresh of the result shown: loads the file as loadCsvFile does, lets `prepare` fill cells of
    // the new rows before they are shown, then gives back the sort, the column filters, the selected
    // rows, the current cell and the scroll position, rows matched by their value in keyColumn.
    void reloadCsvFile(const QString& path, int keyColumn, const std::function<void(CellStore&)>& prepare);
    // Fits every column to its widest content in the header and a sample of rows, plus extraPixels.
    void autoSizeColumns(int extraPixels);
    void setFilteringEnabled(bool on);
    bool isFilteringEnabled() const;

    int dataRowCount() const { return m_model->dataRowCount(); }
    int hiddenRowCount() const { return m_model->hiddenRowCount(); }
    int columnCount() const { return m_model->columnCount(); }
    QString cellText(int sourceRow, int column) const { return m_model->cellText(sourceRow, column); }
    QString headerText(int column) const { return m_model->headerText(column); }

    bool isRowSelectionMode() const;
    void setRowSelectionMode();
    void setCellSelectionMode();
    // Deselects visible data rows first..last (0-based, inclusive, clipped to the rows shown).
    void unselectDisplayRows(int first, int last);
    // Ctrl+A: every visible row joins the selected rows; in cell mode the range becomes all cells.
    void selectAllRows();
    // The source rows of the selected rows, in display order; hidden rows and the header never.
    QVector<int> selectedRows() const;
    // Row mode: the number of selected rows; cell mode: the rows the range spans, at least 1.
    int selectedRowCount() const;
    int currentSourceRow() const;
    // Cell mode's current selection range in display rows and columns; nothing when there is none.
    struct Range {
        int top, left, bottom, right;
    };
    std::optional<Range> cellSelectionRange() const;

    // A header click: sorts by the column (ascending first, then alternating) when at least two
    // data rows are shown; the scroll position and the selected rows stay.
    void sortByHeaderClick(int column);
    // What choosing in a column's drop-down does: nothing means "(All)". Emits filterDone.
    void applyFilter(int column, const std::optional<QString>& value);
    void openFilterPopup(int column);
    FilterPopup* filterPopup() const;

    // Clipboard: the selection as tab-separated text (row mode: whole selected rows; cell mode: the
    // selection range), and cut and paste on the displayed cells; a paste never adds rows or columns.
    QString selectionAsText() const;
    void copySelection();
    void cutSelection();
    void pasteClipboard();

    void openFindDialog();
    AdvGridFindDialog* findDialog() const;
    // The find dialog's search on the display rows; moves the cursor to the match it returns.
    std::optional<find_text::Cell> findText(const QString& text, const find_text::Options& options,
                                            find_text::Direction direction, find_text::Scope scope,
                                            std::optional<find_text::Cell> after);
    // A display cell (row -1: the header cell) in global coordinates.
    QRect globalCellRect(int displayRow, int column) const;

    Dialogs& dialogs() const { return m_dialogs; }
    void showInformation(const QString& text);

    // The grid's key-up handler: Ctrl+A (Ctrl alone) selects all rows.
    void AdvStringGrid1KeyUp(QKeyEvent* event);

signals:
    void filterDone();
    void popupRequested(const QPoint& globalPos);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    struct Saved {
        bool everything = false; // every visible cell was selected: kept as one range, not row by row
        std::vector<std::tuple<int, int, int>> cells; // source row, left column, right column
        int currentRow = -1, currentColumn = -1;
        int anchorRow = -1, anchorColumn = -1, endRow = -1, endColumn = -1;
        int hScroll = 0, vScroll = 0;
    };
    void saveBeforeRearrange();
    void restoreAfterRearrange();
    void setRange(int anchorRow, int anchorColumn, int endRow, int endColumn);
    void clearRange() { setRange(-1, -1, -1, -1); }
    // Row mode: the row is selected; cell mode: the cell lies in the selection range.
    bool isInsideSelection(const QModelIndex& index) const;
    QList<QStringList> selectedBlock(int* top, int* left) const;

    ResultsModel* m_model;
    FilterHeader* m_header;
    Dialogs& m_dialogs;
    QPointer<AdvGridFindDialog> m_findDialog;
    QPointer<FilterPopup> m_popup;
    Saved m_saved;
    // Cell mode's range, in display coordinates.
    int m_anchorRow = -1, m_anchorColumn = -1, m_endRow = -1, m_endColumn = -1;
    int m_wheelRemainder = 0;
    // Ctrl+A counts when Ctrl was down as A went down, whenever Ctrl is let go.
    bool m_ctrlAPressed = false;
};
