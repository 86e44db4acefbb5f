#pragma once
// Inside the entry window: the cells of each table bound to its table
// object, the calculated ones computed from the current rows.
#include "data/tdb.h"
#include "entry/calculated_lines.h"
#include "entry/ui/entrywindow.h"
#include "entry/ui/fieldbinding.h"

#include <QEvent>
#include <QFocusEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kesti::ui {

// A text of the catalogue or the layouts (UTF-8) for a widget.
inline QString u8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// ---- the binding of the cells -----------------------------------------------------

// The cells of one table: entered cells through the field binding, the
// calculated ones computed and shown here whenever a line of their row
// changes.
class EntryCells : public QObject {
public:
    struct Group {
        const Table *def = nullptr;
        FieldBindings *fields = nullptr;
        std::vector<EntryCellEdit *> calculated;
        TTable *table = nullptr;
        std::vector<QMetaObject::Connection> links;
        // A closing table: its lines as last computed from its companions,
        // when its row was read, put into editing or posted.
        std::array<double, kMaxLineColumns> closing{};
        bool closingComputed = false;
    };

    // A row of a table as its cells show it: every calculated line that
    // can be computed, and those that cannot.
    using Shown = std::function<void(const Table &, bool hasRow, const double *row, const std::vector<char> &uncomputed)>;

    EntryCells(TEntryWindow *window, std::function<void(const QString &, QWidget *)> say)
        : QObject(window), window_(window), say_(std::move(say))
    {
    }

    void setShown(Shown shown) { shown_ = std::move(shown); }

    void add(EntryCellEdit *edit, bool index)
    {
        Group &g = group(*edit->cell().table);
        const Column &c = edit->cell().table->columns[size_t(edit->cell().column)];
        if (edit->calculated()) {
            g.calculated.push_back(edit);
            return;
        }
        g.fields->bind(edit, c.name, index ? NumberStyle::Plain : NumberStyle::Money);
        edit->installEventFilter(this);
    }

    // The cells follow the tables of db; nullptr detaches them (blank).
    void attach(TDB *db)
    {
        db_ = db;
        for (const auto &g : groups_) {
            for (const auto &c : g->links)
                disconnect(c);
            g->links.clear();
            g->table = db ? &db->table(g->def->name) : nullptr;
            g->fields->setWritable(!db || db->mayWrite());
            g->fields->setTable(g->table);
            Group *gp = g.get();
            if (g->table && (!g->calculated.empty() || shown_)) {
                auto typed = [this, gp] { loadCalculated(*gp); };
                auto read = [this, gp] { loadCalculated(*gp, true); };
                g->links.push_back(connect(g->table, &TTable::fieldChanged, this, typed));
                g->links.push_back(connect(g->table, &TTable::afterScroll, this, read));
                g->links.push_back(connect(g->table, &TTable::stateChanged, this, read));
            }
            loadCalculated(*gp, true);
        }
    }

    void loadAll()
    {
        for (const auto &g : groups_) {
            g->fields->loadAll(true);
            loadCalculated(*g);
        }
    }

    // The first cell whose text is not a number is refused, keeping its
    // text and getting the focus; typed numbers are in their fields already.
    bool checkTexts()
    {
        for (const auto &g : groups_)
            for (const auto &b : g->fields->bindings())
                if (b->invalid()) {
                    refuse(*b);
                    return false;
                }
        return true;
    }

    bool anyInvalid() const
    {
        for (const auto &g : groups_)
            for (const auto &b : g->fields->bindings())
                if (b->invalid())
                    return true;
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusOut)
            return false;
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Leaving for another window (the message itself) changes nothing.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        auto *edit = static_cast<EntryCellEdit *>(watched);
        QPointer<EntryCellEdit> guard(edit);
        FieldBinding *b = group(*edit->cell().table).fields->find(edit);
        if (b && b->invalid())
            QTimer::singleShot(0, this, [this, guard] {
                if (!guard)
                    return;
                FieldBinding *again = group(*guard->cell().table).fields->find(guard);
                if (again && again->invalid())
                    refuse(*again);
            });
        return false;
    }

private:
    Group &group(const Table &def)
    {
        for (const auto &g : groups_)
            if (g->def == &def)
                return *g;
        auto g = std::make_unique<Group>();
        g->def = &def;
        g->fields = new FieldBindings(def, nullptr, this);
        g->fields->setBeginEdit([this, gp = g.get()] {
            try {
                gp->table->edit();
            } catch (const std::exception &e) {
                say_(QString::fromUtf8(e.what()), nullptr);
                return false;
            }
            return true;
        });
        // A refused figure leaves the totals that depend on it not computed.
        g->fields->setErrorHandler([this, gp = g.get()](const QString &m, QWidget *w) {
            loadCalculated(*gp);
            say_(m, w);
        });
        g->fields->setDescriber([this](const std::exception &e) { return window_->describe(e); });
        // A figure that makes a total overflow is refused as it is typed;
        // a closing table's lines wait for its companions' Calc.
        const CompiledLines *lines = calculatedLines(def.name);
        if (lines && !lines->isClosing())
            g->fields->setAfterWrite([this, gp = g.get()] {
                if (db_ && gp->table)
                    checkLines(*db_, *gp->table);
            });
        groups_.push_back(std::move(g));
        return *groups_.back();
    }

    // `read`: the row was read, put into editing or posted (a closing
    // table computes its lines again only then).
    void loadCalculated(Group &g, bool read = false)
    {
        TTable *t = g.table;
        const bool has = t && t->isOpen() && (t->isEditing() || !t->isEmpty());
        const CompiledLines *lines = calculatedLines(g.def->name);
        // A closing table shows what it last computed (it follows its
        // companions only on Calc); any other computes as the user types,
        // and a line that cannot be computed says so.
        const bool live = has && db_ && lines && !lines->isClosing();
        const bool closing = has && db_ && lines && lines->isClosing();
        std::array<double, kMaxLineColumns> row{};
        uncomputed_.assign(g.def->columns.size(), 0);
        if (live) {
            try {
                evaluateCurrent(*db_, *t, row.data(), uncomputed_);
            } catch (const std::exception &) {
                uncomputed_.assign(g.def->columns.size(), 1);
            }
        } else if (closing) {
            if (read) {
                g.closing.fill(0.0);
                try {
                    g.closingComputed = evaluateCurrent(*db_, *t, g.closing.data());
                } catch (const std::exception &) {
                    g.closingComputed = false;   // told when the row was read
                    g.closing.fill(0.0);
                }
            }
        }
        if (closing && g.closingComputed) {
            row = g.closing;
        } else if (has && !live) {
            for (size_t c = 0; c < g.def->columns.size(); ++c)
                row[c] = g.def->columns[c].type == ColumnType::Double ? t->asDouble(int(c)) : 0.0;
        }
        // A closing table's line that it does not compute shows what is stored.
        auto computed = [&](int col) {
            return live || (closing && g.closingComputed
                            && std::find(lines->targets.begin(), lines->targets.end(), col) != lines->targets.end());
        };
        for (EntryCellEdit *e : g.calculated) {
            const int col = e->cell().column;
            QString text;
            if (has && uncomputed_[size_t(col)])
                text = QStringLiteral("не рассчитано");
            else if (has)
                text = fieldText(g.def->columns[size_t(col)], computed(col) ? QVariant(row[size_t(col)]) : t->value(col),
                                 NumberStyle::Money, false);
            if (e->text() != text)
                e->setText(text);
        }
        if (shown_)
            shown_(*g.def, has, row.data(), uncomputed_);
    }

    void refuse(FieldBinding &b)
    {
        QWidget *w = b.editor();
        const QString reason = b.flush();   // the text is no value: nothing is written
        if (w)
            w->setFocus();
        say_(reason, w);
        if (w)
            w->setFocus();
    }

    TEntryWindow *window_;
    TDB *db_ = nullptr;
    std::function<void(const QString &, QWidget *)> say_;
    Shown shown_;
    std::vector<char> uncomputed_;
    std::vector<std::unique_ptr<Group>> groups_;
};

} // namespace kesti::ui
