#pragma once

#include "platform/HttpTransport.h"

#include <deque>
#include <functional>
#include <vector>

namespace tillora::testing {

// Serves scripted answers in order and logs every request. An answer marked `hang` arrives
// never; the exchange ends only when it is cancelled.
class ScriptedTransport final : public HttpTransport {
public:
    struct Reply {
        HttpResponse response;
        bool hang = false;
        std::shared_ptr<Cancellation> release; // set: the answer arrives when the test fires it
    };

    void answer(int status, QByteArray body = {}) {
        replies.push_back({HttpResponse::answered(status, std::move(body)), false, nullptr});
    }
    void fail(QString error) { replies.push_back({HttpResponse::failed(std::move(error)), false, nullptr}); }
    void hang() { replies.push_back({{}, true, nullptr}); }
    // An answer that arrives only when the test calls `cancel()` on the returned trigger.
    std::shared_ptr<Cancellation> answerLater(int status, QByteArray body = {}) {
        auto release = std::make_shared<Cancellation>();
        replies.push_back({HttpResponse::answered(status, std::move(body)), false, release});
        return release;
    }

    QCoro::Task<HttpResponse> exchange(HttpRequest request,
                                       std::shared_ptr<Cancellation> cancellation) override {
        bodiesAsSent.push_back(request.body);
        // A copy of its own: the sender may wipe the buffer it handed over once the exchange ends.
        requests.push_back(request);
        requests.back().body = QByteArray(request.body.constData(), request.body.size());
        const Reply unscripted =
            fallback ? fallback(request) : Reply{HttpResponse::answered(200), false, nullptr};
        Reply reply = replies.empty() ? unscripted : replies.front();
        if (!replies.empty())
            replies.pop_front();
        if (reply.hang) {
            co_await cancellation->waitCancelled();
            co_return HttpResponse::cancelled();
        }
        if (reply.release && !reply.release->isCancelled())
            co_await reply.release->waitCancelled();
        co_return reply.response;
    }

    [[nodiscard]] QByteArray header(std::size_t index, const QByteArray& name) const {
        for (const auto& [key, value] : requests.at(index).headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    [[nodiscard]] bool hasHeader(std::size_t index, const QByteArray& name) const {
        for (const auto& header : requests.at(index).headers)
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    std::deque<Reply> replies;
    std::vector<HttpRequest> requests;
    std::vector<QByteArray> bodiesAsSent; // the buffers the sender handed over, as they are now
    // The answer to a request when none is scripted (a plain 200 without it).
    std::function<Reply(const HttpRequest&)> fallback;
};

// Runs a task to its end and keeps its value, so a test can advance time while it waits.
template <typename T> struct Outcome {
    std::optional<T> value;
    QCoro::Task<> runner;
    [[nodiscard]] bool done() const { return value.has_value(); }
};

template <typename T> QCoro::Task<> captureInto(QCoro::Task<T> task, std::optional<T>& into) {
    into = co_await std::move(task);
}

template <typename T> std::unique_ptr<Outcome<T>> start(QCoro::Task<T> task) {
    auto outcome = std::make_unique<Outcome<T>>();
    outcome->runner = captureInto(std::move(task), outcome->value);
    return outcome;
}

struct VoidOutcome {
    bool finished = false;
    QCoro::Task<> runner;
    [[nodiscard]] bool done() const { return finished; }
};

inline QCoro::Task<> markWhenDone(QCoro::Task<> task, bool& finished) {
    co_await std::move(task);
    finished = true;
}

inline std::unique_ptr<VoidOutcome> start(QCoro::Task<> task) {
    auto outcome = std::make_unique<VoidOutcome>();
    outcome->runner = markWhenDone(std::move(task), outcome->finished);
    return outcome;
}

} // namespace tillora::testing
