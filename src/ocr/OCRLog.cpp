/*
 * Returns the one logger of the OCR category, built on first use and shared afterwards.
 */
#include "ocr/OCRLog.h"

namespace brimla {

const Logger& ocrLog()
{
    static const Logger logger("OCR");
    return logger;
}

} // namespace brimla
