/*
 * Turns Qt's network information into online and offline signals that fire only when the answer
 * flips. The constructor loads a backend if there is none, takes the starting state and subscribes
 * to changes, while isOnline asks the backend afresh.
 */
#include "QtReachability.h"

#include <QNetworkInformation>

namespace tillora {
namespace {

bool countsAsOnline(QNetworkInformation::Reachability reachability) {
    // Only a definite "disconnected" is offline; an unknown state must not stop selling online.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

} // namespace

QtReachability::QtReachability(QObject* parent)
    : Reachability(parent) {
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    auto* information = QNetworkInformation::instance();
    // Without a backend no signal is ever sent, and isOnline answers true.
    if (!information)
        return;
    m_lastOnline = countsAsOnline(information->reachability());
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                const bool nowOnline = countsAsOnline(reachability);
                // Qt reports finer steps: going from Local to Online changes its value but not the
                // answer here, so nothing is emitted.
                if (nowOnline == m_lastOnline)
                    return;
                m_lastOnline = nowOnline;
                if (nowOnline)
                    emit online();
                else
                    emit offline();
            });
}

bool QtReachability::isOnline() const {
    const auto* information = QNetworkInformation::instance();
    return information ? countsAsOnline(information->reachability()) : true;
}

} // namespace tillora
