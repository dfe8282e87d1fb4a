// The "Unknown Traps" window (View menu): the traps no definition matched, oldest
// first, with their bindings; "Make a Definition..." opens the definition editor
// on the chosen trap.
//
//   UnknownTrapsWindow window(arrival.unknownTraps(), config.TrapDefs, userDataFile("trapdef.ini"), frame);
//   window.show();
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;
class QPushButton;
class QTableView;

namespace vexmon {

class CTrapDefArray;
class UnknownTrapInbox;

// The inbox as a table: time, address, community, trap OID, bindings. New traps
// are inserted as rows until the inbox is full; after that the rows are read
// again at most every kRefreshDelay, so a stream of unknown traps does not
// redraw the table for each.
class UnknownTrapModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Address, Community, TrapOid, Bindings, ColumnCount };
    static constexpr int kRefreshDelayMs = 250;

    explicit UnknownTrapModel(const UnknownTrapInbox& inbox, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void trapRecorded();

    const UnknownTrapInbox& m_inbox;
    int m_rows = 0;
    QTimer m_refresh;
};

class UnknownTrapsWindow final : public QDialog {
    Q_OBJECT
public:
    UnknownTrapsWindow(UnknownTrapInbox& inbox, CTrapDefArray& definitions, QString trapDefPath,
                       QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }
    QPushButton* defineButton() const { return m_define; }
    // The definition file that "Make a Definition" writes.
    const QString& definitionFile() const { return m_path; }
    // The editor on the selected trap; what it saved is in the definitions.
    void makeDefinition();

signals:
    void definitionSaved();

private:
    void updateButtons();

    UnknownTrapInbox& m_inbox;
    CTrapDefArray& m_definitions;
    QString m_path;
    UnknownTrapModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_define = nullptr;
    QPushButton* m_clear = nullptr;
    bool m_columnsFitted = false;
};

}  // namespace vexmon
