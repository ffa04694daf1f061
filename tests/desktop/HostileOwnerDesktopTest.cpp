// The real application while another X client owns the clipboard and misbehaves: huge content,
// bytes that are not UTF-8, an owner that never answers, one that dies in the middle of a transfer.
// Throughout, the application is asked something several times a second and must answer each time.

#include "app/LocalLineSocket.h"
#include "desktop/RunningAppTest.h"
#include "support/Files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

namespace brimla {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::waitUntil;

// Asks the running application whether it is there, every quarter of a second from a thread of its
// own, and keeps when each question was asked and how long its answer took. The answer comes from the
// application's main thread, so a main thread held up shows here.
class ResponsivenessProbe final {
public:
    using Clock = std::chrono::steady_clock;

    explicit ResponsivenessProbe(std::string socketPath)
        : m_socketPath(std::move(socketPath)), m_thread([this] { run(); })
    {
    }
    ~ResponsivenessProbe() { stop(); }

    void stop()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    int asked() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_questions.size());
    }
    int answered() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count_if(m_questions.begin(), m_questions.end(),
                                              [](const Question& question) { return question.answered; }));
    }
    // The slowest answer to a question asked from `from` until `until`.
    std::chrono::milliseconds slowest(Clock::time_point from, Clock::time_point until) const
    {
        std::lock_guard lock(m_mutex);
        std::chrono::milliseconds slowest{0};
        for (const Question& question : m_questions) {
            if (question.asked >= from && question.asked < until)
                slowest = std::max(slowest, question.took);
        }
        return slowest;
    }

private:
    struct Question {
        Clock::time_point asked;
        std::chrono::milliseconds took;
        bool answered;
    };

    void run()
    {
        while (!m_stopping) {
            const auto asked = Clock::now();
            const auto answer = exchangeLocalLine(m_socketPath, "ping", true, 30s);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
            {
                std::lock_guard lock(m_mutex);
                m_questions.push_back({asked, took, answer && answer.value() == "ok"});
            }
            std::this_thread::sleep_for(250ms);
        }
    }

    const std::string m_socketPath;
    std::atomic<bool> m_stopping = false;
    mutable std::mutex m_mutex;
    std::vector<Question> m_questions;
    std::thread m_thread;
};

// The targets of the hostile owner's log lines that start with `word` ("asked", "answered"), in order.
std::vector<std::string> targetsLogged(const std::filesystem::path& log, const std::string& word)
{
    std::vector<std::string> targets;
    const std::string text = std::filesystem::exists(log) ? test::readFile(log) : std::string();
    const std::string prefix = word + " ";
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0)
            targets.push_back(line.substr(prefix.size()));
        start = end + 1;
    }
    return targets;
}

// What the hostile owner was asked for, one target per request, in order.
std::vector<std::string> requestsIn(const std::filesystem::path& log)
{
    return targetsLogged(log, "asked");
}

bool logHas(const std::filesystem::path& log, const std::string& word, const std::string& target)
{
    const std::vector<std::string> targets = targetsLogged(log, word);
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

// When the owner sent the last chunk of each chunked transfer, in order.
std::vector<std::chrono::steady_clock::time_point> transfersFinishedIn(const std::filesystem::path& log)
{
    std::vector<std::chrono::steady_clock::time_point> finished;
    std::istringstream lines(test::readFile(log));
    std::string word;
    while (lines >> word) {
        if (word == "finished") {
            long long nanoseconds = 0;
            lines >> nanoseconds;
            finished.emplace_back(std::chrono::nanoseconds(nanoseconds));
        }
    }
    return finished;
}

// The same bytes the owner makes for its image and text modes.
std::string ownersImage(std::size_t size)
{
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i < sizeof signature ? signature[i] : (i * 2654435761u) >> 24);
    return bytes;
}

std::string ownersText(std::size_t size)
{
    std::string text;
    text.reserve(size + 64);
    for (long line = 0; text.size() < size; ++line)
        text += "line " + std::to_string(line) + " of a large copy\n";
    text.resize(size);
    return text;
}

// The most memory a process has had resident (VmHWM), in bytes; 0 when it cannot be read.
std::size_t peakResidentBytes(qint64 pid)
{
    std::istringstream status(test::readFile("/proc/" + std::to_string(pid) + "/status"));
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            std::size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

// How many lines of the application's log contain `text`.
std::size_t linesWith(const std::string& log, const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

bool isValidUTF8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString() == text;
}

class HostileOwnerDesktopTest : public test::RunningAppTest {
protected:
    using Clock = ResponsivenessProbe::Clock;

    void SetUp() override
    {
        app = launch();
        ASSERT_TRUE(waitUntil([&] { return logged(*app, "Started; history store"); }, 15))
            << app->standardError();
        // Something saved before the trouble starts, which must still be there after it.
        copy("saved before the trouble");
        ASSERT_TRUE(waitUntil([&] { return history().size() == 1; }, 5));
        probe = std::make_unique<ResponsivenessProbe>(socketPath());
    }

    void TearDown() override
    {
        probe.reset();
        if (app) {
            app->signal(SIGTERM);
            EXPECT_EQ(app->waitForExit(20), 0) << app->standardError();
        }
    }

    std::string socketPath() const
    {
        std::string display = std::getenv("DISPLAY");
        std::replace(display.begin(), display.end(), ':', '_');
        std::replace(display.begin(), display.end(), '/', '_');
        return (home / "runtime" / ("brimla-clipboard" + display + ".socket")).string();
    }

    void copy(const std::string& text)
    {
        m_xclip = std::make_unique<ChildProcess>("xclip", QStringList{"-quiet", "-selection", "clipboard"});
        m_xclip->writeToInput(text);
    }

    std::unique_ptr<ChildProcess> startOwner(const QStringList& arguments)
    {
        return startOwner(arguments, ownerLog);
    }

    std::unique_ptr<ChildProcess> startOwner(const QStringList& arguments, const std::filesystem::path& log)
    {
        QStringList all = arguments;
        all << "--log" << QString::fromStdString(log.string());
        auto owner = std::make_unique<ChildProcess>(test::testHelper("hostile-owner"), all);
        EXPECT_TRUE(owner->waitForLine("owning")) << owner->standardError();
        return owner;
    }

    // The application answered every question, each within about a second.
    void expectAnsweredThroughout()
    {
        ASSERT_TRUE(waitUntil([&] { return probe->asked() >= 4; }, 5));
        probe->stop();
        EXPECT_EQ(probe->answered(), probe->asked());
        expectAnsweredAtOnce(Clock::time_point::min(), Clock::time_point::max());
    }

    void expectAnsweredAtOnce(Clock::time_point from, Clock::time_point until)
    {
        const auto slowest = probe->slowest(from, until);
        EXPECT_LT(slowest, 1200ms) << "the main thread was held for " << slowest.count() << " ms";
    }

    // A copy after the trouble is recorded, and the item saved before it is whole.
    void expectRecordingGoesOn(std::size_t itemsBefore)
    {
        const std::string text = "copied after the trouble, " + std::to_string(itemsBefore);
        copy(text);
        ASSERT_TRUE(waitUntil([&] { return history().size() == itemsBefore + 1; }, 5))
            << app->standardError();
        const nlohmann::json items = history();
        EXPECT_EQ(items.front()["title"], text);
        EXPECT_EQ(items.back()["title"], "saved before the trouble");
    }

    std::string flavourOf(const nlohmann::json& item, const std::string& flavour)
    {
        const auto shown = brimla({"history", "show", item["id"].get<std::string>(), "--flavor", flavour});
        EXPECT_EQ(shown.exitStatus, 0) << shown.err;
        return shown.out;
    }

    std::unique_ptr<ChildProcess> app;
    std::unique_ptr<ResponsivenessProbe> probe;
    std::filesystem::path ownerLog = home / "owner.log";

private:
    std::unique_ptr<ChildProcess> m_xclip;
};

TEST_F(HostileOwnerDesktopTest, AnOwnerThatNeverAnswersIsAskedOnceAndHoldsNothingUp)
{
    struct Case {
        QStringList arguments;
        std::vector<std::string> mostAsked; // each asked once at most, and nothing else
    };
    // Silent from the start; and one that lists forty flavours and sends none of them.
    const Case cases[] = {
        {{"silent"}, {"TARGETS"}},
        {{"silent-data", "--targets", "40"}, {"TARGETS", "UTF8_STRING"}},
    };
    std::size_t items = 1;
    for (const Case& silent : cases) {
        SCOPED_TRACE(silent.arguments.join(' ').toStdString());
        std::filesystem::remove(ownerLog);
        auto owner = startOwner(silent.arguments);
        // Several polls' worth, and longer than the owner's deadline.
        test::spin(4);
        const std::vector<std::string> asked = requestsIn(ownerLog);
        for (const std::string& target : asked) {
            EXPECT_EQ(std::count(asked.begin(), asked.end(), target), 1) << target;
            EXPECT_NE(std::find(silent.mostAsked.begin(), silent.mostAsked.end(), target),
                      silent.mostAsked.end())
                << target;
        }
        EXPECT_FALSE(asked.empty());
        EXPECT_EQ(history().size(), items);
        expectRecordingGoesOn(items);
        ++items;
        owner->waitForExit(5);
    }
    expectAnsweredThroughout();
}

// The store is written on the main thread, so saving a record of hundreds of megabytes holds it for
// as long as the disk takes; the clipboard read before it must not.
TEST_F(HostileOwnerDesktopTest, HugeContentIsRecordedWholeAndItsReadHoldsNothingUp)
{
    constexpr std::size_t imageSize = 120'000'000; // under the read limit
    const auto imageOffered = Clock::now();
    auto image = startOwner({"image", "--bytes", QString::number(imageSize)});
    ASSERT_TRUE(waitUntil([&] { return history().size() == 2; }, 120)) << app->standardError();
    const nlohmann::json recordedImage = history().front();
    EXPECT_EQ(recordedImage["contentType"], "image");
    EXPECT_TRUE(flavourOf(recordedImage, "image") == ownersImage(imageSize)) << "the image's bytes differ";

    constexpr std::size_t textSize = 50'000'000;
    const auto textOffered = Clock::now();
    auto text = startOwner({"text", "--bytes", QString::number(textSize)});
    ASSERT_TRUE(waitUntil([&] { return history().size() == 3; }, 120)) << app->standardError();
    const nlohmann::json recordedText = history().front();
    EXPECT_EQ(recordedText["contentType"], "text");
    EXPECT_TRUE(flavourOf(recordedText, "text") == ownersText(textSize)) << "the text differs";

    // Every question was answered; those asked while an owner was sending, at once.
    ASSERT_TRUE(waitUntil([&] { return probe->asked() >= 4; }, 5));
    probe->stop();
    EXPECT_EQ(probe->answered(), probe->asked());
    const auto finished = transfersFinishedIn(ownerLog);
    ASSERT_EQ(finished.size(), 2u);
    expectAnsweredAtOnce(imageOffered, finished[0]);
    expectAnsweredAtOnce(textOffered, finished[1]);
    EXPECT_EQ(history().back()["title"], "saved before the trouble");
}

// A slow owner answers after another client has taken the clipboard, once with its list of targets,
// once with its text. Neither answer may be taken for the newer owners': not to hide a concealed
// owner's marker, and not as the text of the ordinary copy after it.
TEST_F(HostileOwnerDesktopTest, ALateAnswerIsNeverTakenForANewerOwnersAnswer)
{
    struct Case {
        const char* what;
        QStringList late;           // answers 1.5 s late
        std::string concealedAfter; // the concealed copy is made once the late owner was asked this
        QStringList concealed;      // copies with the concealed marker
        QString nextText;           // the ordinary copy after it
        QStringList next;           // its owner; xclip when empty
    };
    const QString lateText = "words of the owner that answers late";
    const QString secret = "the concealed owner's password";
    const Case cases[] = {
        {"a late list of targets",
         {"late", "--targets-delay-ms", "1500", "--data-delay-ms", "1500", "--text", lateText},
         "TARGETS",
         {"late", "--concealed", "--targets-delay-ms", "1500", "--data-delay-ms", "1500", "--text", secret},
         "an ordinary copy after a late list of targets",
         {}},
        {"late text",
         {"late", "--data-delay-ms", "1500", "--text", lateText},
         "UTF8_STRING",
         {"late", "--concealed", "--text", secret},
         "an ordinary copy after late text",
         {"late", "--data-delay-ms", "1500", "--text", "an ordinary copy after late text"}},
    };
    const std::filesystem::path lateLog = home / "late.log";
    const std::filesystem::path concealedLog = home / "concealed.log";
    std::size_t items = 1;
    for (const Case& scenario : cases) {
        SCOPED_TRACE(scenario.what);
        for (const auto& log : {lateLog, concealedLog, ownerLog})
            std::filesystem::remove(log);
        auto late = startOwner(scenario.late, lateLog);
        ASSERT_TRUE(waitUntil([&] { return logHas(lateLog, "asked", scenario.concealedAfter); }, 5));
        auto concealed = startOwner(scenario.concealed, concealedLog);
        ASSERT_TRUE(waitUntil([&] { return logHas(concealedLog, "answered", "TARGETS"); }, 5));
        // The concealed owner's list was its own, so nothing but that list was asked of it.
        EXPECT_EQ(requestsIn(concealedLog), std::vector<std::string>{"TARGETS"});

        std::unique_ptr<ChildProcess> nextOwner;
        if (scenario.next.isEmpty())
            copy(scenario.nextText.toStdString());
        else
            nextOwner = startOwner(scenario.next);
        ASSERT_TRUE(waitUntil([&] { return logHas(lateLog, "answered", scenario.concealedAfter); }, 5));
        ASSERT_TRUE(waitUntil([&] { return history().size() == items + 1; }, 10)) << app->standardError();
        ++items;
        const nlohmann::json recorded = history();
        EXPECT_EQ(flavourOf(recorded.front(), "text"), scenario.nextText.toStdString());
        for (const nlohmann::json& item : recorded) {
            const std::string text = flavourOf(item, "text");
            EXPECT_EQ(text.find(lateText.toStdString()), std::string::npos) << text;
            EXPECT_EQ(text.find(secret.toStdString()), std::string::npos) << text;
        }
    }
    expectAnsweredThroughout();
}

// Owners offering a picture far over the read limit, in chunks honestly announced and in chunks
// announced as small. The picture is left out (what else is offered is kept), no more
// than the limit is read, and the application's memory stays far below what was offered.
TEST_F(HostileOwnerDesktopTest, AFlavourOverTheReadLimitIsLeftOutAndReadNoFurther)
{
    const QString huge = QString::number(300'000'000);
    const std::string besideText = "text beside a huge picture";
    struct Case {
        const char* what;
        QStringList arguments;
        std::string bytesSeen; // in the log line
        bool keepsText;
    };
    const Case cases[] = {
        {"announced",
         {"image", "--bytes", huge, "--text", QString::fromStdString(besideText)},
         "300000000",
         true},
        {"announced as 1 MB", {"image", "--bytes", huge, "--announce", "1000000"}, "13", false},
    };
    const std::string leftOut = "Leaving out the image/png flavour: at least ";
    std::size_t items = 1;
    for (const Case& owner : cases) {
        SCOPED_TRACE(owner.what);
        const std::size_t leftOutBefore = linesWith(app->standardError(), leftOut);
        auto process = startOwner(owner.arguments);
        // Left out, or (wrongly) recorded.
        ASSERT_TRUE(waitUntil(
            [&] {
                return linesWith(app->standardError(), leftOut) > leftOutBefore || history().size() > items;
            },
            120))
            << app->standardError();
        // Its log line may be read after the history changed.
        EXPECT_TRUE(waitUntil(
            [&] { return app->standardError().find(leftOut + owner.bytesSeen) != std::string::npos; }, 5))
            << app->standardError();
        // The application never held as much as the picture at once.
        const std::size_t peak = peakResidentBytes(app->pid());
        EXPECT_GT(peak, 0u);
        EXPECT_LT(peak, 300'000'000u) << "at most " << peak / 1'000'000 << " MB were resident";
        if (owner.keepsText) {
            ASSERT_TRUE(waitUntil([&] { return history().size() == items + 1; }, 10)) << app->standardError();
            ++items;
            const nlohmann::json recorded = history().front();
            EXPECT_EQ(recorded["contentType"], "text");
            EXPECT_EQ(flavourOf(recorded, "text"), besideText);
        }
        expectRecordingGoesOn(items);
        ++items;
        process->waitForExit(5);
    }
    expectAnsweredThroughout();
}

TEST_F(HostileOwnerDesktopTest, TextThatIsNotUTF8IsRecordedWithReplacementCharacters)
{
    auto owner = startOwner({"invalid-utf8"});
    ASSERT_TRUE(waitUntil([&] { return history().size() == 2; }, 10)) << app->standardError();
    const nlohmann::json item = history().front();
    const std::string text = flavourOf(item, "text");
    const std::string html = flavourOf(item, "html");
    for (const std::string* flavour : {&text, &html}) {
        EXPECT_TRUE(isValidUTF8(*flavour)) << *flavour;
        EXPECT_NE(flavour->find("before"), std::string::npos) << *flavour;
        EXPECT_NE(flavour->find("before \uFFFD( middle \uFFFD"), std::string::npos) << *flavour;
        EXPECT_NE(flavour->find(" end \uFFFD"), std::string::npos) << *flavour;
    }
    // RTF is bytes, kept as they came.
    EXPECT_EQ(flavourOf(item, "rtf"),
              "{\\rtf1\\ansi before \xC3\x28 middle \xFF\xFE\xFD after \xED\xA0\x80 end \xF4\x90\x80\x80}");
    expectAnsweredThroughout();
}

TEST_F(HostileOwnerDesktopTest, AnOwnerDyingInTheMiddleOfATransferLeavesNoPartialRecord)
{
    auto owner = startOwner({"die-mid-incr", "--bytes", "20000000"});
    EXPECT_TRUE(owner->waitForExit(10).has_value());
    EXPECT_NE(test::readFile(ownerLog).find("died"), std::string::npos);
    test::spin(3);
    EXPECT_EQ(history().size(), 1u);
    expectRecordingGoesOn(1);
    expectAnsweredThroughout();
}

} // namespace
} // namespace brimla
