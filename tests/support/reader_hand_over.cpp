#include "support/reader_hand_over.h"

#include "vl_lib/com/driver/com_driver.h"

void ReaderHandOver::atOnce(ComDriver &driver)
{
    auto forward = driver.framer().onHoldLimit;
    if (!forward)
        return;
    driver.framer().onHoldLimit = [forward](qsizetype) { forward(1); };
    forward(1);
}
