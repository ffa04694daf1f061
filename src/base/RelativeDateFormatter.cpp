/*
 * Formats the distance from one time to another as short relative text, such as minutes ago or
 * days ahead, using ICU. The constructor builds one RelativeDateTimeFormatter for the given or
 * default locale. Each call to format makes a fresh Gregorian calendar, sets it to the earlier
 * time, and walks unitSteps from years down to seconds, formatting the first nonzero difference.
 * check turns every ICU failure into std::runtime_error.
 */
#include "base/RelativeDateFormatter.h"

#include <array>
#include <stdexcept>
#include <unicode/gregocal.h>
#include <unicode/reldatefmt.h>

namespace brimla {

namespace {

void check(UErrorCode status, const char* what)
{
    if (U_FAILURE(status))
        throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

struct UnitStep {
    UCalendarDateFields field;
    UDateRelativeUnit unit;
};

// Largest first: the first unit with a whole step between the two times is the one shown.
constexpr std::array<UnitStep, 7> unitSteps{{
    {UCAL_YEAR, UDAT_RELATIVE_YEARS},
    {UCAL_MONTH, UDAT_RELATIVE_MONTHS},
    {UCAL_WEEK_OF_YEAR, UDAT_RELATIVE_WEEKS},
    {UCAL_DATE, UDAT_RELATIVE_DAYS},
    {UCAL_HOUR_OF_DAY, UDAT_RELATIVE_HOURS},
    {UCAL_MINUTE, UDAT_RELATIVE_MINUTES},
    {UCAL_SECOND, UDAT_RELATIVE_SECONDS},
}};

UDate icuDate(SystemTime time)
{
    // UDate counts milliseconds since the epoch as a double, so any sub-millisecond part survives
    // as a fraction.
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
}

} // namespace

struct RelativeDateFormatter::Impl {
    std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
};

RelativeDateFormatter::RelativeDateFormatter(const std::string& locale) : m_impl(std::make_unique<Impl>())
{
    const icu::Locale icuLocale = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    m_impl->formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
        icuLocale, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    check(status, "cannot create a relative date formatter");
}

RelativeDateFormatter::~RelativeDateFormatter() = default;

std::string RelativeDateFormatter::format(SystemTime date, SystemTime now) const
{
    // Counted forward from the earlier time; the calendar is per call because fieldDifference
    // moves it, and it follows the default time zone so that days and months are local ones.
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(status);
    check(status, "cannot create a calendar");
    // Equal times count as future; every difference is then zero and the locale's word for now is
    // shown.
    const bool past = date < now;
    calendar.setTime(icuDate(past ? date : now), status);
    const UDate later = icuDate(past ? now : date);

    icu::UnicodeString text;
    bool formatted = false;
    for (const UnitStep& step : unitSteps) {
        // Counted forward from the earlier time, the difference is never negative. For example,
        // with times 90 seconds apart, the year through hour steps give 0 and the minute step
        // gives 1, so one minute is formatted as ago or ahead by direction.
        const int32_t difference = calendar.fieldDifference(later, step.field, status);
        check(status, "cannot compare dates");
        if (difference != 0) {
            m_impl->formatter->format(difference, past ? UDAT_DIRECTION_LAST : UDAT_DIRECTION_NEXT, step.unit,
                                      text, status);
            formatted = true;
            break;
        }
    }
    // Times under one second apart leave every step at zero, so the absolute "now" is shown.
    if (!formatted)
        m_impl->formatter->format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, text, status);
    check(status, "cannot format a relative date");

    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace brimla
