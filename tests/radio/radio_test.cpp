// The radio against the demo service, on a recording player: what a load brings, shows and
// plays, what each request carries, how failures of the service, the pictures and the player end,
// the give-up and its retries, and the listener's pause, resume, skip and stop.

#include "../support/log_capture.h"
#include "../support/modal_watcher.h"
#include "../support/qstring_printer.h"
#include "radio/picture_download.h"
#include "radio_test_support.h"
#include "toolkit/message_box.h"
#include "toolkit/request_queue.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace orvelle::test {
namespace {

testing::Environment* const demo_service = testing::AddGlobalTestEnvironment(new DemoServiceEnvironment);

// Channel "17" of the demo service plays one song only: "さくら通りの午後" (sid 1010, 27 s) by
// 葉山あおい (singer 208).
constexpr char kOneSongChannel[] = "17";
const QString kTitle = QStringLiteral("さくら通りの午後");

QString AudioAddress() { return DemoServiceEnvironment::Base() + "/audio/1010.mp3"; }
QStringList Started() { return {"SetURL " + AudioAddress(), "Play"}; }

// A loopback address where nothing listens: a port that the kernel handed out and was let go.
QString ClosedLoopbackBase() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port));
}

// Points the program at another service address while it lives.
class ServiceAddress {
 public:
  explicit ServiceAddress(const QString& base) { qputenv("ORVELLE_SERVICE_URL", base.toUtf8()); }
  ~ServiceAddress() { qputenv("ORVELLE_SERVICE_URL", DemoServiceEnvironment::Base().toUtf8()); }
};

// The boxes a load opened: each one's text, the default error box's without its period.
QStringList RunLoad(Radio& radio, void (Radio::*start)() = &Radio::Next) {
  ModalWatcher watcher([&radio] { return !radio.LoadUnderWay(); });
  (radio.*start)();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !radio.LoadUnderWay() && !MessageBoxOpen(); }, 60000));
  QTest::qWait(20);  // the watcher has seen the last box
  QStringList boxes;
  for (const ModalWatcher::Box& box : watcher.Seen()) boxes.append(box.text.endsWith(u'.') ? box.text.chopped(1) : box.text);
  return boxes;
}

TEST_F(RadioTest, LoadsShowsAndPlaysTheSongWithOneRequestPerPicture) {
  radio->ChooseChannel(kOneSongChannel);
  EXPECT_TRUE(RunLoad(*radio, &Radio::Start).isEmpty());

  EXPECT_EQ(player->Calls(), Started());
  const RadioState& state = State();
  EXPECT_EQ(state.phase, PlayPhase::Playing);
  EXPECT_TRUE(state.audio_playing);
  EXPECT_TRUE(state.OffersPause());
  EXPECT_EQ(state.song.sid, "1010");
  EXPECT_EQ(state.song.ssid, "d2b6");
  EXPECT_EQ(state.song.title, kTitle);
  EXPECT_EQ(state.song_number, 1u);
  EXPECT_EQ(state.length_seconds, 27);
  EXPECT_EQ(state.remaining_seconds, 26);
  EXPECT_EQ(state.RemainingText(), "- 0 :26");
  EXPECT_EQ(state.ProgressValue(), 1);
  EXPECT_TRUE(radio->CountdownRunning());
  EXPECT_GT(radio->Cover().Width(), 0);
  EXPECT_GT(radio->SingerPicture().Width(), 0);
  EXPECT_EQ(announced.count("song"), 1);

  // The playlist, then the cover and the singer's picture, each fetched once.
  const QStringList targets = DemoServiceEnvironment::Targets();
  ASSERT_EQ(targets.size(), 3) << targets.join(", ").toStdString();
  static const QRegularExpression playlist(
      R"(^/j/v2/playlist\?channel=17&kbps=128&client=s%3Amainsite%7Cy%3A3\.0&app_name=radio_website&version=100)"
      R"(&type=p&sid=(\d{7})&pt=&pb=128&apikey=$)");
  const QRegularExpressionMatch match = playlist.match(targets[0]);
  ASSERT_TRUE(match.hasMatch()) << targets[0].toStdString();
  EXPECT_GE(match.captured(1).toInt(), 1000000);
  EXPECT_LE(match.captured(1).toInt(), 9999998);
  EXPECT_TRUE(targets[1].startsWith("/img/covers/1010."));
  EXPECT_TRUE(targets[2].startsWith("/img/singers/208."));
}

// The first playlist request carries the client's defaults; the picture downloads leave their
// settings on the client, and the disc's (its User-Agent) is left last although the disc makes no
// request of its own, so that every later request carries it.
TEST_F(RadioTest, PictureDownloadsLeaveTheirSettingsOnEveryLaterRequest) {
  radio->ChooseChannel(kOneSongChannel);
  RunLoad(*radio);
  RunLoad(*radio);
  bool lyrics_came = false;
  radio->RequestLyrics([&](const LyricsAnswer&) { lyrics_came = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return lyrics_came; }, 10000));
  const std::vector<LoggedRequest> requests = DemoServiceEnvironment::Requests();
  ASSERT_EQ(requests.size(), 7u);
  const http::HttpRequestSettings defaults;
  struct Expected {
    QString accept;
    std::optional<QString> language;
    QString user_agent;
    std::optional<QString> connection;
  };
  const Expected first_playlist{defaults.Accept, std::nullopt, defaults.UserAgent, std::nullopt};
  const Expected picture{"*/*", "zh-cn", QString::fromLatin1(kPlainPictureUserAgent), "Keep-Alive"};
  const Expected after_disc{"*/*", "zh-cn", QString::fromLatin1(kDiscPictureUserAgent), "Keep-Alive"};
  const Expected expected[] = {first_playlist, picture, picture, after_disc, picture, picture, after_disc};
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(requests[i].target.toStdString());
    EXPECT_EQ(requests[i].Header("Accept"), expected[i].accept);
    EXPECT_EQ(requests[i].Header("Accept-Language"), expected[i].language);
    EXPECT_EQ(requests[i].Header("User-Agent"), expected[i].user_agent);
    EXPECT_EQ(requests[i].Header("Connection"), expected[i].connection);
  }
  EXPECT_TRUE(requests[3].target.startsWith("/j/v2/playlist?"));
  EXPECT_TRUE(requests[6].target.startsWith("/j/v2/lyric?"));
}

// A picture address with a user name and password logs its failure without them.
TEST_F(RadioTest, APictureFailureLogsItsAddressWithoutThePassword) {
  LogCapture log;
  http::HttpClient client;
  ClientRequests requests(client);
  PictureContainer picture;
  ModalWatcher watcher;
  bool done = false;
  DownloadPicture(requests, picture, QStringLiteral("http://ana:s3cret@127.0.0.1:1/cover.jpg"),
                  [&](std::exception_ptr) { done = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
  const QStringList failures = log.Matching("picture request failed");
  ASSERT_EQ(failures.size(), 1) << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(failures[0].contains("http://127.0.0.1:1/cover.jpg")) << failures[0].toStdString();
  EXPECT_FALSE(log.Lines().join('\n').contains("s3cret")) << log.Lines().join('\n').toStdString();
}

// Whatever fails of the playlist or the pictures, the song comes, is shown and plays: a failed
// attempt is followed by another, and a picture that cannot be had shows its box (one at a time)
// and stays empty.
TEST_F(RadioTest, ASongIsNeverLostToAFailure) {
  struct Row {
    const char* name;
    std::string fault;
    int playlist_requests;
    QStringList boxes;
    bool cover, singer;  // which pictures hold a graphic afterwards
  };
  const QString unreachable = QString::fromUtf16(kConnectionFailedText);
  const QString empty = QString::fromUtf16(kEmptyPictureText);
  const std::vector<Row> rows = {
      {"playlist status 500", R"({"target":"playlist","kind":"status"})", 2, {}, true, true},
      {"malformed playlist", R"({"target":"playlist","kind":"malformed"})", 2, {}, true, true},
      {"two singers", R"({"target":"playlist","kind":"two_singers"})", 2, {}, true, true},
      {"no songs", R"({"target":"playlist","kind":"no_songs"})", 2, {}, true, true},
      // The load goes on while the first box is open; the second one is logged.
      {"pictures unreachable", R"({"target":"picture","kind":"status","count":2})", 1, {unreachable}, false, false},
      {"empty pictures", R"({"target":"picture","kind":"empty","count":2})", 1, {empty}, false, false},
      {"one-byte singer picture", R"({"target":"picture","kind":"one_byte","match":"/singers/"})", 1,
       {"Stream read error"}, true, false},
      {"garbage cover", R"({"target":"picture","kind":"garbage","match":"/covers/"})", 1,
       {"Unsupported stream format"}, false, true},
      {"one-byte cover", R"({"target":"picture","kind":"one_byte","match":"/covers/"})", 1, {"Stream read error"},
       false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    radio->ChooseChannel(kOneSongChannel);
    DemoServiceEnvironment::AddFault(row.fault);
    EXPECT_EQ(RunLoad(*radio), row.boxes);
    EXPECT_EQ(DemoServiceEnvironment::Targets("/j/v2/playlist").size(), row.playlist_requests);
    EXPECT_EQ(radio->Cover().Graphic() != nullptr, row.cover);
    EXPECT_EQ(radio->SingerPicture().Graphic() != nullptr, row.singer);
    EXPECT_EQ(State().song.sid, "1010");
    EXPECT_EQ(State().phase, PlayPhase::Playing);
    EXPECT_EQ(player->Calls(), Started());
    EXPECT_EQ(announced.count("song"), 1);
  }
}

// Until the new song is shown, the state names the song before: a load under way changes nothing
// the window, the desktop or the player name.
TEST_F(RadioTest, TheSongBeforeStaysNamedWhileTheNextOneLoads) {
  radio->ChooseChannel(kOneSongChannel);
  RunLoad(*radio);
  DemoServiceEnvironment::AddFault(R"({"target":"picture","kind":"delay","delay_ms":1500,"match":"/singers/"})");
  player->ClearCalls();
  radio->Next();
  ASSERT_TRUE(QTest::qWaitFor([] { return DemoServiceEnvironment::Targets("/img/covers/").size() == 2; }, 5000));
  EXPECT_EQ(State().song_number, 1u);
  EXPECT_EQ(State().song.sid, "1010");
  EXPECT_EQ(State().remaining_seconds, 26);
  EXPECT_TRUE(State().audio_playing) << "the song before plays on until the next one starts";
  EXPECT_TRUE(player->Calls().isEmpty());
  ASSERT_TRUE(LoadEnds());
  EXPECT_EQ(State().song_number, 2u);
}

TEST_F(RadioTest, EscapedQuotesInATitleShowAsQuotes) {
  // Channel "4" alternates this song with another.
  radio->ChooseChannel("4");
  for (int load = 0; load < 2 && State().song.sid != "1003"; ++load) RunLoad(*radio);
  ASSERT_EQ(State().song.sid, "1003");
  EXPECT_EQ(State().song.title, R"(Say "Hello" Again)");
}

TEST_F(RadioTest, AChosenChannelIsAskedForFromTheNextLoadOn) {
  radio->ChooseChannel(kOneSongChannel);
  EXPECT_EQ(State().channel_id, kOneSongChannel);
  EXPECT_TRUE(DemoServiceEnvironment::Targets().isEmpty());
  RunLoad(*radio);
  EXPECT_EQ(State().song.sid, "1010");
}

TEST(RetryDelay, FiveTenTwentyThirtySecondsWithJitterAndALimit) {
  struct Case {
    int give_ups;
    double jitter;
    long long milliseconds;
  };
  const Case cases[] = {{1, 1.0, 5000},  {2, 1.0, 10000}, {3, 1.0, 20000}, {4, 1.0, 30000},  {9, 1.0, 30000},
                        {1, 0.8, 4000},  {1, 1.2, 6000},  {3, 0.8, 16000}, {4, 1.1, 33000},  {4, 1.2, 34000},
                        {0, 1.0, 5000},  {2, 3.0, 12000}, {2, 0.1, 8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.give_ups << " give-ups, jitter " << c.jitter);
    EXPECT_EQ(RetryDelay(c.give_ups, c.jitter).count(), c.milliseconds);
  }
}

// The empty channel has no songs: every attempt fails. After five in a row the radio gives up
// without a box: no song named, the player stopped, the reason short, the next try announced.
// Each try after a give-up is one attempt, at the next of the delays; when the service answers
// again, the song plays by itself.
TEST_F(RadioTest, FailedAttemptsGiveUpAndRetryWithBackOff) {
  radio->ChooseChannel(kOneSongChannel);
  RunLoad(*radio);
  DemoServiceEnvironment::Reset();
  player->ClearCalls();

  radio->ChooseChannel("");
  EXPECT_TRUE(RunLoad(*radio).isEmpty());
  const QStringList attempts = DemoServiceEnvironment::Targets("/j/v2/playlist");
  EXPECT_EQ(attempts.size(), Radio::kMaxAttempts);
  for (const QString& target : attempts) EXPECT_TRUE(target.startsWith("/j/v2/playlist?channel=&kbps=128&"));
  const RadioState& state = State();
  EXPECT_EQ(state.phase, PlayPhase::GivenUp);
  EXPECT_FALSE(state.OffersPause());
  EXPECT_FALSE(state.audio_playing);
  EXPECT_FALSE(state.HasSong());
  EXPECT_EQ(radio->Cover().Graphic(), nullptr);
  EXPECT_EQ(state.give_up_reason, QString::fromUtf16(kAnswerNotUnderstoodText));
  EXPECT_EQ(player->Calls(), QStringList{"Stop"});
  EXPECT_FALSE(radio->CountdownRunning());
  ASSERT_EQ(retry_clock->delays.size(), 1u);
  EXPECT_GE(retry_clock->delays[0], 4000);
  EXPECT_LE(retry_clock->delays[0], 6000);
  EXPECT_GE(state.SecondsToNextTry(), 4);
  EXPECT_LE(state.SecondsToNextTry(), 6);

  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(retry_clock->pending);
    retry_clock->Fire();
    EXPECT_EQ(State().phase, PlayPhase::Loading);
    ASSERT_TRUE(LoadEnds());
    EXPECT_EQ(State().phase, PlayPhase::GivenUp);
  }
  const long long bases[] = {5000, 10000, 20000, 30000, 30000};
  ASSERT_EQ(retry_clock->delays.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_GE(retry_clock->delays[i], bases[i] * 8 / 10) << i;
    EXPECT_LE(retry_clock->delays[i], std::min<long long>(bases[i] * 12 / 10, kLongestRetryDelay.count())) << i;
  }
  EXPECT_EQ(DemoServiceEnvironment::Targets("/j/v2/playlist").size(), Radio::kMaxAttempts + 4);

  radio->ChooseChannel(kOneSongChannel);
  player->ClearCalls();
  retry_clock->Fire();
  ASSERT_TRUE(LoadEnds());
  EXPECT_EQ(State().phase, PlayPhase::Playing);
  EXPECT_TRUE(State().give_up_reason.isEmpty());
  EXPECT_EQ(player->Calls(), Started());
  EXPECT_FALSE(retry_clock->pending);
}

// The reason a give-up shows is a few words, not the socket's message.
TEST_F(RadioTest, AGiveUpSaysWhyInAFewWords) {
  struct Row {
    const char* name;
    QString base;
    std::string fault;
    QString reason;
  };
  const std::vector<Row> rows = {
      {"nothing listens", ClosedLoopbackBase(), {}, QStringLiteral("连接被拒绝")},
      {"server error", {}, R"({"target":"playlist","kind":"status","status":503,"count":5})",
       QStringLiteral("服务器错误 503")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    radio->ChooseChannel(kOneSongChannel);
    if (!row.fault.empty()) DemoServiceEnvironment::AddFault(row.fault);
    {
      const ServiceAddress service(row.base.isEmpty() ? DemoServiceEnvironment::Base() : row.base);
      RunLoad(*radio);
    }
    EXPECT_EQ(State().phase, PlayPhase::GivenUp);
    EXPECT_EQ(State().give_up_reason, row.reason);
  }
}

// A click on the play image after a give-up tries again at once; a skip does too, and a song that
// comes cancels the waiting try.
TEST_F(RadioTest, PlayingAfterAGiveUpTriesAgainAtOnce) {
  for (void (Radio::*ask)() : {&Radio::PlayPause, &Radio::Next}) {
    Fresh();
    radio->ChooseChannel("");
    RunLoad(*radio);
    ASSERT_EQ(State().phase, PlayPhase::GivenUp);
    radio->ChooseChannel(kOneSongChannel);
    RunLoad(*radio, ask);
    EXPECT_EQ(State().phase, PlayPhase::Playing);
    EXPECT_FALSE(retry_clock->pending);
  }
}

// The player's own report that it cannot play the song is a failed attempt: the audio counts as
// stopped at once (the desktop stops saying "Playing"), the countdown halts, the next song is
// loaded; five in a row give up, with the player's reason. Logged at warning level.
TEST_F(RadioTest, ThePlayersFailureCountsAsAFailedAttempt) {
  radio->ChooseChannel(kOneSongChannel);
  RunLoad(*radio);
  LogCapture log;
  for (int failure = 1; failure < Radio::kMaxAttempts; ++failure) {
    SCOPED_TRACE(failure);
    player->ClearCalls();
    player->ReportFailure(PlaybackFailure::Kind::HttpError, QStringLiteral("HTTP 404"));
    EXPECT_FALSE(State().audio_playing);
    EXPECT_EQ(State().phase, PlayPhase::Loading);
    EXPECT_TRUE(State().OffersPause()) << "the next song is on its way to play";
    EXPECT_FALSE(radio->CountdownRunning());
    ASSERT_TRUE(LoadEnds());
    EXPECT_EQ(player->Calls(), Started());
  }
  EXPECT_EQ(log.Matching("HTTP 404", "warning").size(), Radio::kMaxAttempts - 1);
  player->ReportFailure(PlaybackFailure::Kind::HttpError, QStringLiteral("HTTP 404"));
  EXPECT_EQ(State().phase, PlayPhase::GivenUp);
  EXPECT_EQ(State().give_up_reason, QStringLiteral("歌曲无法获取"));
  EXPECT_EQ(DemoServiceEnvironment::Targets("/j/v2/playlist").size(), Radio::kMaxAttempts);
}

// A song the player refuses to open is not shown and counts as a failed attempt.
TEST_F(RadioTest, ASongThePlayerRefusesIsNotShown) {
  radio->ChooseChannel(kOneSongChannel);
  player->FailOn("SetURL", "unsupported address");
  RunLoad(*radio);
  EXPECT_EQ(State().phase, PlayPhase::GivenUp);
  EXPECT_EQ(State().song_number, 0u);
  EXPECT_EQ(DemoServiceEnvironment::Targets("/j/v2/playlist").size(), Radio::kMaxAttempts);
  EXPECT_EQ(announced.count("song"), 0);
}

// The play/pause control offers what the phase allows, whatever came before: a skip while paused
// plays the next song and offers the pause.
TEST_F(RadioTest, PauseResumeAndSkipFollowThePhase) {
  radio->ChooseChannel(kOneSongChannel);
  RunLoad(*radio);
  player->ClearCalls();

  radio->PlayPause();
  EXPECT_EQ(State().phase, PlayPhase::Paused);
  EXPECT_FALSE(State().OffersPause());
  EXPECT_FALSE(radio->CountdownRunning());
  EXPECT_EQ(player->Calls(), QStringList{"Pause"});

  radio->Next();
  EXPECT_TRUE(State().OffersPause());
  ASSERT_TRUE(LoadEnds());
  EXPECT_EQ(State().phase, PlayPhase::Playing);
  EXPECT_TRUE(State().OffersPause());
  EXPECT_TRUE(radio->CountdownRunning());
  EXPECT_EQ(player->Calls().mid(1), Started());

  radio->PlayPause();
  player->ClearCalls();
  radio->PlayPause();
  EXPECT_EQ(State().phase, PlayPhase::Playing);
  EXPECT_EQ(player->Calls(), QStringList{"Play"});
}

// Paused while the song was on its way: it is shown and opened in the player, not started; the
// resume starts it.
TEST_F(RadioTest, ASongThatComesWhilePausedIsShownButNotStarted) {
  radio->ChooseChannel(kOneSongChannel);
  DemoServiceEnvironment::AddFault(R"({"target":"playlist","kind":"delay","delay_ms":500})");
  radio->Start();
  radio->PlayPause();
  EXPECT_FALSE(State().OffersPause());
  ASSERT_TRUE(LoadEnds());
  EXPECT_EQ(State().phase, PlayPhase::Paused);
  EXPECT_EQ(State().song.title, kTitle);
  EXPECT_EQ(player->Calls(), QStringList{"SetURL " + AudioAddress()});
  EXPECT_FALSE(radio->CountdownRunning());
  radio->PlayPause();
  EXPECT_EQ(State().phase, PlayPhase::Playing);
  EXPECT_EQ(player->Calls().last(), "Play");
}

// Stopped, the song stands at its beginning; playing again opens it anew.
TEST_F(RadioTest, StopSetsTheSongBackToItsBeginning) {
  radio->ChooseChannel(kOneSongChannel);
  RunLoad(*radio);
  player->ClearCalls();
  radio->Stop();
  EXPECT_EQ(State().phase, PlayPhase::Stopped);
  EXPECT_FALSE(State().OffersPause());
  EXPECT_EQ(State().remaining_seconds, 26);
  EXPECT_EQ(player->Calls(), QStringList{"Stop"});
  radio->PlayPause();
  EXPECT_EQ(State().phase, PlayPhase::Playing);
  EXPECT_EQ(player->Calls().mid(1), Started());
}

TEST_F(RadioTest, MuteKeepsTheVolumeForTheUnmute) {
  radio->SetVolume(70);
  radio->ToggleMute();
  EXPECT_TRUE(State().muted);
  EXPECT_EQ(State().volume, 0);
  EXPECT_EQ(State().saved_volume, 70);
  radio->SetVolume(30);  // dragged while muted: still muted, the unmute gives back the volume before
  EXPECT_TRUE(State().muted);
  radio->ToggleMute();
  EXPECT_FALSE(State().muted);
  EXPECT_EQ(player->Calls().last(), "SetVolume 70");
  EXPECT_EQ(announced.count("volume"), 4);
}

// ---- loads that nothing waits for ----

TEST_F(RadioTest, ALoadReturnsAtOnceAndTheSongComesFromTheEventLoop) {
  radio->ChooseChannel(kOneSongChannel);
  DemoServiceEnvironment::AddFault(R"({"target":"playlist","kind":"delay","delay_ms":1500})");
  QElapsedTimer clock;
  clock.start();
  radio->Start();
  EXPECT_LT(clock.elapsed(), 500);
  EXPECT_EQ(State().phase, PlayPhase::Loading);
  EXPECT_TRUE(announced.count("song") == 0);
  ASSERT_TRUE(LoadEnds());
  EXPECT_GE(clock.elapsed(), 1400);
  EXPECT_EQ(State().phase, PlayPhase::Playing);
}

// Whichever request of an attempt is under way when it is abandoned, its answer comes too late:
// nothing of it arrives.
TEST(SongLoader, LateAnswersOfAnAbandonedAttemptAreDropped) {
  struct Row {
    const char* name;
    std::string fault;
  };
  const std::vector<Row> rows = {
      {"playlist", R"({"target":"playlist","kind":"delay","delay_ms":1500})"},
      {"cover", R"({"target":"picture","kind":"delay","delay_ms":1500,"match":"/covers/"})"},
      {"singer picture", R"({"target":"picture","kind":"delay","delay_ms":1500,"match":"/singers/"})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DemoServiceEnvironment::Reset();
    DemoServiceEnvironment::AddFault(row.fault);
    http::HttpClient client;
    ClientRequests requests(client);
    int outcomes = 0;
    SongLoader loader(requests, {.failed = [&](const AttemptFailure&) { ++outcomes; }, .arrived = [&] { ++outcomes; }});
    ModalWatcher boxes;
    loader.Load(kOneSongChannel);
    QTest::qWait(300);  // the requests before the held one have been answered
    ASSERT_TRUE(loader.Loading());
    loader.Abandon();
    EXPECT_FALSE(loader.Loading());
    QTest::qWait(1600);
    EXPECT_EQ(outcomes, 0);
    EXPECT_TRUE(boxes.Seen().isEmpty());
  }
}

// A second load started while the first waits abandons it: one song is shown, once.
TEST_F(RadioTest, ANewLoadAbandonsTheOneUnderWay) {
  radio->ChooseChannel(kOneSongChannel);
  DemoServiceEnvironment::AddFault(R"({"target":"playlist","kind":"delay","delay_ms":3000})");
  QElapsedTimer clock;
  clock.start();
  radio->Start();
  QTest::qWait(200);
  radio->Next();
  ASSERT_TRUE(LoadEnds());
  EXPECT_LT(clock.elapsed(), 2500) << "the second load waited for the first one's answer";
  QTest::qWait(3000);
  EXPECT_EQ(announced.count("song"), 1);
  EXPECT_EQ(player->Calls(), Started());
}

// Destroying the radio (the program closing) during a long answer ends at once.
TEST_F(RadioTest, ClosingDuringALongAnswerEndsAtOnce) {
  radio->ChooseChannel(kOneSongChannel);
  DemoServiceEnvironment::AddFault(R"({"target":"playlist","kind":"delay","delay_ms":20000})");
  radio->Start();
  QTest::qWait(300);
  QElapsedTimer clock;
  clock.start();
  radio->Shutdown();
  radio.reset();
  EXPECT_LT(clock.elapsed(), 1000);
}

TEST(RequestQueue, RunsInOrderReportsErrorsAndDropsCancelledOutcomes) {
  std::atomic<int> aborts = 0;
  RequestQueue queue([&] { ++aborts; });
  QStringList order;
  std::exception_ptr failure;
  queue.Submit([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }, [&](std::exception_ptr) {
    order << "first";
  });
  const RequestQueue::Id dropped = queue.Submit([] {}, [&](std::exception_ptr) { order << "dropped"; });
  queue.Submit([] { throw Error("refused"); }, [&](std::exception_ptr error) {
    order << "failed";
    failure = error;
  });
  queue.Cancel(dropped);
  EXPECT_TRUE(order.isEmpty()) << "outcomes come from the event loop";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.Busy(); }, 5000));
  EXPECT_EQ(order, QStringList({"first", "failed"}));
  EXPECT_THROW(std::rethrow_exception(failure), Error);
  EXPECT_EQ(aborts, 0);
}

// A running request that is cancelled is aborted, again and again until it ends.
TEST(RequestQueue, ACancelledRunningRequestIsAbortedUntilItEnds) {
  std::atomic<int> aborts = 0;
  std::atomic<bool> started = false;
  RequestQueue queue([&] { ++aborts; });
  bool reported = false;
  const RequestQueue::Id id = queue.Submit(
      [&] {
        started = true;
        // Ends only after the third abort, as a request whose first abort came too early.
        while (aborts < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      },
      [&](std::exception_ptr) { reported = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
  queue.Cancel(id);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !queue.Busy() && aborts >= 3; }, 5000));
  QTest::qWait(100);
  EXPECT_FALSE(reported);
}

// The retry of a given-up load runs once after its delay, and not at all when cancelled.
TEST(RetryScheduler, RunsOnceAfterTheDelayUnlessCancelled) {
  const std::unique_ptr<RetryScheduler> scheduler = MakeTimerRetryScheduler();
  int runs = 0;
  scheduler->Schedule(std::chrono::milliseconds(30), [&] { ++runs; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 5000));
  QTest::qWait(100);
  EXPECT_EQ(runs, 1);

  scheduler->Schedule(std::chrono::milliseconds(30), [&] { ++runs; });
  scheduler->Cancel();
  QTest::qWait(150);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace orvelle::test
