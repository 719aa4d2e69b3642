#include "support/QtPrinters.h"
#include "support/Till.h"

#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::testing;
