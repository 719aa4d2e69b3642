#pragma once

class QQmlEngine;

namespace tillora {

// Gives an engine the pictures the interface's QML asks for by "image://" address.
void addInterfaceImages(QQmlEngine& engine);

} // namespace tillora
