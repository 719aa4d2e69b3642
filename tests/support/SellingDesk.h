/*
 * Builds the selling units over fakes and lets a test stop and restart them in place. A test first
 * fills the inherited storage, then calls start(), which builds each unit from the ones before it,
 * connects their signals and restores the stored state. What the units write stays in the store,
 * so a second start() finds what the first run left. The unit accessors dereference pointers that
 * are null until start() has run and again after stop().
 */
#pragma once

#include "backoffice/SaleCodec.h"
#include "scanning/Feedback.h"
#include "selling/Baskets.h"
#include "selling/Catalog.h"
#include "selling/Checkout.h"
#include "selling/PendingSales.h"
#include "selling/QueueWorker.h"
#include "selling/ReceiptNumbers.h"
#include "selling/SaleSender.h"
#include "selling/ShiftBook.h"
#include "session/AuthStore.h"
#include "support/FakeReachability.h"
#include "support/ScriptedTransport.h"
#include "support/SequenceRandom.h"
#include "support/StoredTerminal.h"
#include "support/VirtualClock.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace tillora::testing {

// A sale written as the back office receives it.
inline Sale saleOf(const Json& record) {
    // An unreadable record makes value() throw, so a badly written sale fails the test here and
    // not in some later check.
    return saleFromJson(record).value();
}

// What selling told the cashier, in order.
struct RecordedFeedback final : Feedback {
    struct Notice {
        QString kind;
        QString title;
        QString message;
    };
    std::vector<Notice> notices;
    // Kept apart from the notices, so the order of a tone against a notice is not recorded.
    QStringList played;

    void notify(const QString& kind, const QString& title, const QString& message) override {
        notices.push_back({kind, title, message});
    }
    void tone(const QString& kind) override { played.append(kind); }
};

// The selling units alone, wired as the terminal wires them, on fakes: catalogue, baskets,
// checkout and the queue around a session store. No interface, camera or printer.
struct SellingDesk : StoredTerminal {
    static constexpr double TaxRate = 0;
    static inline const QString Currency = QStringLiteral("\u20A6");

    // The fakes outlive the units: they are declared first, so they are destroyed last, and stop()
    // leaves them alone. The identifier counter, request log and notices therefore carry on across
    // a restart.
    VirtualClock clock;
    FakeReachability reachability;
    SequenceRandom random;
    ScriptedTransport transport;
    RecordedFeedback feedback;

    std::unique_ptr<AuthStore> session;
    std::unique_ptr<SaleSender> sender;
    std::unique_ptr<Catalog> catalogUnit;
    std::unique_ptr<Baskets> basketsUnit;
    std::unique_ptr<PendingSales> queueUnit;
    std::unique_ptr<ShiftBook> shiftsUnit;
    std::unique_ptr<ReceiptNumbers> numbersUnit;
    std::unique_ptr<Checkout> checkoutUnit;
    std::unique_ptr<QueueWorker> workerUnit;

    SellingDesk() = default;
    // The connections made in start() capture this object and the units are built on its fakes, so
    // a copy would still point at the original.
    SellingDesk(const SellingDesk&) = delete;
    SellingDesk& operator=(const SellingDesk&) = delete;
    ~SellingDesk() { stop(); }

    // Builds the units afresh from what is stored: a start of the terminal.
    void start() {
        stop();
        // Needs `this->` because the new name hides the method. The choice between `storage` and
        // `port` is made here, so `port` has to be set before start().
        LocalStore& store = this->store();
        session = std::make_unique<AuthStore>(AuthStore::Ports{store, reachability, random, clock, transport,
                                                               QStringLiteral("https://bo.test/api")},
                                              AuthStore::Options{});
        sender = std::make_unique<SaleSender>(session->client());
        catalogUnit = std::make_unique<Catalog>(store);
        basketsUnit = std::make_unique<Baskets>(
            Baskets::Parts{*catalogUnit, feedback, *session, clock, random, store, TaxRate, Currency});
        // Baskets can only be built from a catalogue, so the link back from catalogue to baskets
        // has to wait until now. setQueued() below closes the same kind of loop for the queue.
        catalogUnit->setHolds(basketsUnit.get());
        queueUnit = std::make_unique<PendingSales>(
            PendingSales::Parts{*sender, store, clock, feedback, *session, Currency});
        shiftsUnit = std::make_unique<ShiftBook>(ShiftBook::Parts{store, clock, random});
        numbersUnit = std::make_unique<ReceiptNumbers>(store, session->deviceId().toStdString());
        checkoutUnit = std::make_unique<Checkout>(
            Checkout::Parts{*basketsUnit, *catalogUnit, *queueUnit, *sender, store, clock, random, feedback,
                            *shiftsUnit, *numbersUnit, *session, Currency});
        workerUnit = std::make_unique<QueueWorker>(QueueWorker::Parts{*queueUnit, clock, random});
        catalogUnit->setQueued(queueUnit.get());
        QObject::connect(session.get(), &AuthStore::isOnlineChanged, queueUnit.get(),
                         &PendingSales::connectivityChanged);
        // Qt runs slots in the order they were connected, so connectivityChanged() comes before
        // this. With the queue as context object, the connection goes when the queue does.
        QObject::connect(session.get(), &AuthStore::isOnlineChanged, queueUnit.get(), [this] {
            if (session->isOnline()) {
                queueUnit->handleConnectionRestored();
                workerUnit->backOfficeBack();
            }
        });
        QObject::connect(&session->backOffice(), &BackOfficeReachability::answered, workerUnit.get(),
                         &QueueWorker::backOfficeAnswered);
        QObject::connect(queueUnit.get(), &PendingSales::countChanged, workerUnit.get(),
                         &QueueWorker::queueChanged);
        QObject::connect(session.get(), &AuthStore::signedOut, catalogUnit.get(), &Catalog::clear);
        // Restoring waits until the signals are connected, so a count change during restore() can
        // reach the worker.
        catalogUnit->restoreFromStore();
        (void)queueUnit->restore();
        basketsUnit->startWith(newCart(clock, random));
        shiftsUnit->restore();
        checkoutUnit->announceUnshownSale();
    }
    void stop() {
        // The reverse of the building order, so each unit goes before those it was built from.
        // Resetting an empty pointer does nothing, so this may run before the first start() or
        // twice.
        workerUnit.reset();
        checkoutUnit.reset();
        numbersUnit.reset();
        shiftsUnit.reset();
        queueUnit.reset();
        basketsUnit.reset();
        catalogUnit.reset();
        sender.reset();
        session.reset();
    }

    // A catalogue fetch, as the terminal starts one.
    [[nodiscard]] QCoro::Task<> loadStock() const { return catalogUnit->load_stock(session->client()); }

    [[nodiscard]] Baskets& baskets() const { return *basketsUnit; }
    [[nodiscard]] Catalog& catalog() const { return *catalogUnit; }
    [[nodiscard]] Checkout& checkout() const { return *checkoutUnit; }
    [[nodiscard]] PendingSales& queue() const { return *queueUnit; }
    [[nodiscard]] ShiftBook& shifts() const { return *shiftsUnit; }
    // The open shift as it stands; a shift with nothing in it when none is open.
    [[nodiscard]] Shift shift() const { return shifts().current().value_or(Shift{}); }
    // Gives -1 for an id the catalogue does not hold, which keeps a missing product apart from one
    // with 0 left.
    [[nodiscard]] double stockOf(double id) const {
        const auto index = catalog().findById(id);
        return index ? catalog().products()[*index].availableStock : -1;
    }
    [[nodiscard]] QStringList toastTitles() const {
        QStringList titles;
        for (const auto& notice : feedback.notices)
            titles.append(notice.title);
        return titles;
    }
};

} // namespace tillora::testing
