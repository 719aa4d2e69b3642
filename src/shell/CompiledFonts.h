#pragma once

namespace tillora {

// Registers the interface's fonts, compiled into the executable, with the application.
void loadCompiledFonts();

} // namespace tillora
