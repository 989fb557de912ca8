// Loading a song from the demo service: what the window shows, the player is told and each
// request carried, for a normal load and every failure the service can be made to give.

#include "../support/log_capture.h"
#include "../support/modal_watcher.h"
#include "../support/qstring_printer.h"
#include "radio/picture_download.h"
#include "radio_test_support.h"

#include "toolkit/message_box.h"

#include <QRegularExpression>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvelle::test {
namespace {

testing::Environment* const demo_service = testing::AddGlobalTestEnvironment(new DemoServiceEnvironment);

// Channel "17" of the demo service plays one song only: "さくら通りの午後" (sid 1010, 27 s) by
// 葉山あおい (singer 208).
constexpr char kOneSongChannel[] = "17";
const QString kTitle = QStringLiteral("さくら通りの午後");
const QString kSinger = QStringLiteral("葉山あおい");

QStringList LoadedSongCalls() {
  return {"title " + kTitle, "singer " + kSinger, "progress 1", "time - 0 :26", "max 27", "min 0", "countdown on",
          "rotate on"};
}

QString AudioAddress() { return DemoServiceEnvironment::Base() + "/audio/1010.mp3"; }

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

// What a load showed in boxes: the texts of plain boxes, and the message of the error that
// ended it (the default error box's text without its period; empty when there was none).
struct LoadOutcome {
  QStringList boxes;
  QString error;
};

// Waits until `loader`'s load has ended and the boxes it opened are closed; the watcher closes
// them only once the load has ended, so that a box a listener leaves open keeps later ones away.
LoadOutcome WaitForLoadEnd(SongLoader& loader) {
  ModalWatcher watcher([&loader] { return !loader.Loading(); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !loader.Loading() && !MessageBoxOpen(); }, 60000));
  QTest::qWait(20);  // the watcher has seen the last box
  LoadOutcome outcome;
  for (const ModalWatcher::Box& box : watcher.Seen()) {
    if (box.icon == QMessageBox::Critical) {
      outcome.error = box.text.endsWith(u'.') ? box.text.chopped(1) : box.text;
    } else {
      outcome.boxes.append(box.text);
    }
  }
  return outcome;
}

LoadOutcome RunLoad(SongLoader& loader) {
  loader.LoadNextSong();
  return WaitForLoadEnd(loader);
}

TEST_F(RadioTest, LoadsShowsAndPlaysTheSong) {
  state.ChannelId = kOneSongChannel;
  const LoadOutcome outcome = RunLoad(*loader);
  EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
  EXPECT_TRUE(outcome.boxes.isEmpty());

  EXPECT_EQ(view.calls, LoadedSongCalls());
  EXPECT_EQ(player.Calls(), QStringList({"SetURL " + AudioAddress(), "Play"}));
  for (const PictureContainer* picture : {&view.cover, &view.singer, &view.disc}) {
    EXPECT_NE(picture->Graphic(), nullptr);
    EXPECT_GT(picture->Width(), 0);
  }
  EXPECT_EQ(view.cover.Width(), view.disc.Width());
  EXPECT_EQ(state.CurrentSong.sid, "1010");
  EXPECT_EQ(state.CurrentSong.ssid, "d2b6");
  EXPECT_EQ(state.CurrentSong.url, AudioAddress());
  EXPECT_EQ(state.RemainingSeconds, 26);
  EXPECT_EQ(state.IsPlaying, 1);
  EXPECT_TRUE(state.ResponseText.startsWith("{") && state.ResponseText.contains(kSinger));

  const QStringList targets = DemoServiceEnvironment::Targets();
  ASSERT_EQ(targets.size(), 4);
  static const QRegularExpression playlist(
      R"(^/j/v2/playlist\?channel=17&kbps=128&client=s%3Amainsite%7Cy%3A3\.0&app_name=radio_website&version=100)"
      R"(&type=p&sid=(\d{7})&pt=&pb=128&apikey=$)");
  const QRegularExpressionMatch match = playlist.match(targets[0]);
  ASSERT_TRUE(match.hasMatch()) << targets[0].toStdString();
  EXPECT_GE(match.captured(1).toInt(), 1000000);
  EXPECT_LE(match.captured(1).toInt(), 9999998);
  EXPECT_TRUE(targets[1].startsWith("/img/covers/1010."));
  EXPECT_TRUE(targets[2].startsWith("/img/singers/208."));
  EXPECT_EQ(targets[3], targets[1]);
}

// The first playlist request carries the client's defaults; the picture downloads leave their
// settings on the client, so every later request carries them, the last User-Agent winning.
TEST_F(RadioTest, PictureDownloadsLeaveTheirSettingsOnEveryLaterRequest) {
  state.ChannelId = kOneSongChannel;
  RunLoad(*loader);
  RunLoad(*loader);
  const std::vector<LoggedRequest> requests = DemoServiceEnvironment::Requests();
  ASSERT_EQ(requests.size(), 8u);
  const http::HttpRequestSettings defaults;
  const QString plain = QString::fromLatin1(kPlainPictureUserAgent);
  const QString disc = QString::fromLatin1(kDiscPictureUserAgent);
  struct Expected {
    QString accept;
    std::optional<QString> language;
    QString user_agent;
    std::optional<QString> connection;
  };
  const Expected first_playlist{defaults.Accept, std::nullopt, defaults.UserAgent, std::nullopt};
  const Expected picture_plain{"*/*", "zh-cn", plain, "Keep-Alive"};
  const Expected after_disc{"*/*", "zh-cn", disc, "Keep-Alive"};
  const Expected expected[] = {first_playlist, picture_plain, picture_plain, after_disc,
                               after_disc,     picture_plain, picture_plain, after_disc};
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(requests[i].target.toStdString());
    EXPECT_EQ(requests[i].Header("Accept"), expected[i].accept);
    EXPECT_EQ(requests[i].Header("Accept-Language"), expected[i].language);
    EXPECT_EQ(requests[i].Header("User-Agent"), expected[i].user_agent);
    EXPECT_EQ(requests[i].Header("Connection"), expected[i].connection);
  }
  EXPECT_TRUE(requests[4].target.startsWith("/j/v2/playlist?"));
}

// A picture address with a user name and password logs its failure without them.
TEST_F(RadioTest, APictureFailureLogsItsAddressWithoutThePassword) {
  LogCapture log;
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

TEST_F(RadioTest, FailureRows) {
  struct Row {
    const char* name;
    std::vector<std::string> faults;
    int playlist_requests;
    QStringList boxes;
    QString error;  // what comes out of the load; empty: the song loads and plays
    bool cover, singer, disc;  // which pictures hold a graphic afterwards
  };
  const QString unreachable = QString::fromUtf16(kConnectionFailedText);
  const QString empty = QString::fromUtf16(kEmptyPictureText);
  const std::vector<Row> rows = {
      {"playlist status 500", {R"({"target":"playlist","kind":"status"})"}, 2, {}, {}, true, true, true},
      {"delayed playlist", {R"({"target":"playlist","kind":"delay","delay_ms":300})"}, 1, {}, {}, true, true, true},
      {"malformed playlist", {R"({"target":"playlist","kind":"malformed"})"}, 2, {}, {}, true, true, true},
      {"two singers", {R"({"target":"playlist","kind":"two_singers"})"}, 2, {}, {}, true, true, true},
      {"no singers", {R"({"target":"playlist","kind":"no_singers"})"}, 2, {}, {}, true, true, true},
      {"no songs", {R"({"target":"playlist","kind":"no_songs"})"}, 2, {}, {}, true, true, true},
      {"two songs", {R"({"target":"playlist","kind":"two_songs"})"}, 2, {}, {}, true, true, true},
      // The load goes on while the first box is open; the boxes of the other two are logged.
      {"pictures unreachable", {R"({"target":"picture","kind":"status","count":3})"}, 1, {unreachable}, {}, false,
       false, false},
      {"empty pictures", {R"({"target":"picture","kind":"empty","count":3})"}, 1, {empty}, {}, false, false, false},
      {"delayed singer picture", {R"({"target":"picture","kind":"delay","delay_ms":300,"match":"/singers/"})"}, 1, {},
       {}, true, true, true},
      {"one-byte singer picture", {R"({"target":"picture","kind":"one_byte","match":"/singers/"})"}, 1, {},
       "Stream read error", true, false, false},
      {"garbage cover", {R"({"target":"picture","kind":"garbage","match":"/covers/"})"}, 1, {},
       "Unsupported stream format", false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    state.ChannelId = kOneSongChannel;
    for (const std::string& fault : row.faults) DemoServiceEnvironment::AddFault(fault);
    const LoadOutcome outcome = RunLoad(*loader);
    EXPECT_EQ(outcome.error, row.error);
    EXPECT_EQ(outcome.boxes, row.boxes);
    EXPECT_EQ(DemoServiceEnvironment::Targets("/j/v2/playlist").size(), row.playlist_requests);
    EXPECT_EQ(view.cover.Graphic() != nullptr, row.cover);
    EXPECT_EQ(view.singer.Graphic() != nullptr, row.singer);
    EXPECT_EQ(view.disc.Graphic() != nullptr, row.disc);
    // The song is parsed in every row; only a picture error keeps it from being shown and played.
    EXPECT_EQ(state.CurrentSong.sid, "1010");
    EXPECT_EQ(state.RemainingSeconds, row.error.isEmpty() ? 26 : 27);
    if (row.error.isEmpty()) {
      EXPECT_EQ(view.calls, LoadedSongCalls());
      EXPECT_EQ(player.Calls(), QStringList({"SetURL " + AudioAddress(), "Play"}));
    } else {
      EXPECT_TRUE(view.calls.isEmpty()) << view.calls.join(", ").toStdString();
      EXPECT_TRUE(player.Calls().isEmpty());
    }
  }
}

// The song with quotes in its title; channel "4" alternates it with another song.
TEST_F(RadioTest, EscapedQuotesInATitleShowAsQuotes) {
  state.ChannelId = "4";
  for (int load = 0; load < 2 && state.CurrentSong.sid != "1003"; ++load) RunLoad(*loader);
  ASSERT_EQ(state.CurrentSong.sid, "1003");
  EXPECT_EQ(state.CurrentSong.title, R"(Say "Hello" Again)");
  EXPECT_TRUE(view.calls.contains(R"(title Say "Hello" Again)"));
}

TEST_F(RadioTest, ChannelChoiceTakesEffectAtTheNextLoad) {
  view.channel_detail = kOneSongChannel;
  loader->ChannelChanged();
  EXPECT_EQ(state.ChannelId, kOneSongChannel);
  EXPECT_TRUE(DemoServiceEnvironment::Targets().isEmpty());
  RunLoad(*loader);
  EXPECT_EQ(state.CurrentSong.sid, "1010");
}

// The empty channel has no songs: every attempt fails. After five in a row the load gives up
// without a box, says so, stops the countdown and leaves the playing song alone; new loads
// follow after 10, 20, 40, 60, 60 s; when the service answers again, the song plays by itself.
TEST_F(RadioTest, FailedLoadsGiveUpAfterFiveAttemptsAndRetryWithBackOff) {
  state.ChannelId = kOneSongChannel;
  RunLoad(*loader);
  ASSERT_EQ(player.Calls().size(), 2);
  DemoServiceEnvironment::Reset();
  view.calls.clear();

  view.channel_detail = "";
  loader->ChannelChanged();
  LoadOutcome outcome = RunLoad(*loader);
  EXPECT_TRUE(outcome.error.isEmpty());
  EXPECT_TRUE(outcome.boxes.isEmpty());
  const QStringList attempts = DemoServiceEnvironment::Targets("/j/v2/playlist");
  EXPECT_EQ(attempts.size(), SongLoader::kMaxAttempts);
  for (const QString& target : attempts) EXPECT_TRUE(target.startsWith("/j/v2/playlist?channel=&kbps=128&"));
  EXPECT_EQ(view.calls, QStringList({QString("title ") + QString::fromUtf16(kNoStationText),
                                     QString("singer ") + QString::fromUtf16(kAnswerNotUnderstoodText), "time ",
                                     "countdown off"}));
  EXPECT_EQ(player.Calls().size(), 2) << "the playing song must go on";
  EXPECT_EQ(state.RemainingSeconds, 0);
  EXPECT_EQ(retry_clock->delays, std::vector<long long>{10000});

  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(retry_clock->pending);
    retry_clock->Fire();
    ASSERT_TRUE(LoadEnds());
  }
  EXPECT_EQ(retry_clock->delays, (std::vector<long long>{10000, 20000, 40000, 60000, 60000}));
  EXPECT_EQ(DemoServiceEnvironment::Targets("/j/v2/playlist").size(), 5 * SongLoader::kMaxAttempts);

  // The service answers again: the next retry plays, and the back-off starts over.
  state.ChannelId = kOneSongChannel;
  view.calls.clear();
  retry_clock->Fire();
  ASSERT_TRUE(LoadEnds());
  EXPECT_EQ(view.calls, LoadedSongCalls());
  EXPECT_EQ(player.Calls().size(), 4);
  EXPECT_FALSE(retry_clock->pending);
  state.ChannelId = "";
  RunLoad(*loader);
  EXPECT_EQ(retry_clock->delays.back(), 10000);
}

// Giving up stops the countdown. When the load that follows reaches the service again but stops
// at a picture that cannot be read (its error box shown), the countdown runs again, so that the
// next load still follows at zero instead of never.
TEST_F(RadioTest, ALoadThatStopsAtAPictureAfterGivingUpLeavesTheCountdownRunning) {
  state.ChannelId = "";
  RunLoad(*loader);
  ASSERT_EQ(view.calls.last(), "countdown off");
  ASSERT_TRUE(retry_clock->pending);

  state.ChannelId = kOneSongChannel;
  DemoServiceEnvironment::AddFault(R"({"target":"picture","kind":"one_byte","match":"/singers/"})");
  view.calls.clear();
  retry_clock->Fire();
  const LoadOutcome outcome = WaitForLoadEnd(*loader);
  EXPECT_EQ(outcome.error, "Stream read error");
  EXPECT_TRUE(outcome.boxes.isEmpty());
  EXPECT_EQ(state.RemainingSeconds, 27);
  EXPECT_TRUE(player.Calls().isEmpty());
  EXPECT_EQ(view.calls, QStringList({"countdown on"}));
}

// The singer label shows the last failure's reason: the request's error when it failed.
TEST_F(RadioTest, GivingUpShowsTheFailedRequestsReason) {
  state.ChannelId = kOneSongChannel;
  DemoServiceEnvironment::AddFault(R"({"target":"playlist","kind":"status","status":503,"count":5})");
  RunLoad(*loader);
  ASSERT_GE(view.calls.size(), 2);
  EXPECT_TRUE(view.calls[1].startsWith("singer HTTP/1.1 503")) << view.calls[1].toStdString();
  EXPECT_TRUE(player.Calls().isEmpty());
}

// The singer label has one line: a reason of several lines, as a socket error's number and
// description are, is shown with a space where each line break was.
TEST_F(RadioTest, GivingUpShowsAReasonOfSeveralLinesOnOneLine) {
  {
    const ServiceAddress nothing_listens(ClosedLoopbackBase());
    RunLoad(*loader);
  }
  ASSERT_GE(view.calls.size(), 2);
  EXPECT_EQ(view.calls[1], QStringLiteral("singer Socket Error # %1 %2")
                               .arg(ECONNREFUSED)
                               .arg(QString::fromLocal8Bit(std::strerror(ECONNREFUSED))));
}

// A skip that succeeds while a retry waits cancels the retry.
TEST_F(RadioTest, ASuccessfulLoadCancelsTheWaitingRetry) {
  state.ChannelId = "";
  RunLoad(*loader);
  ASSERT_TRUE(retry_clock->pending);
  state.ChannelId = kOneSongChannel;
  RunLoad(*loader);
  EXPECT_FALSE(retry_clock->pending);
}

// A load that runs while a box is open and cannot reach its pictures opens no box of its own:
// the three texts are logged, and the song plays.
TEST_F(RadioTest, ALoadWhileABoxIsOpenOpensNoFurtherBox) {
  state.ChannelId = kOneSongChannel;
  DemoServiceEnvironment::AddFault(R"({"target":"picture","kind":"status","count":3})");
  LogCapture log;
  ModalWatcher watcher([&] { return !loader->Loading(); });
  ShowMessage(QStringLiteral("outer"));
  loader->LoadNextSong();
  ASSERT_TRUE(LoadEnds());
  ASSERT_TRUE(QTest::qWaitFor([] { return !MessageBoxOpen(); }, 5000));
  ASSERT_EQ(watcher.Seen().size(), 1);
  EXPECT_EQ(watcher.Seen()[0].text, "outer");
  EXPECT_EQ(log.Matching(QString::fromUtf16(kConnectionFailedText), "warning").size(), 3);
  EXPECT_EQ(view.calls, LoadedSongCalls());
  EXPECT_EQ(player.Calls(), QStringList({"SetURL " + AudioAddress(), "Play"}));
}

// A player that is missing or fails stops the load at the playback step: the error comes out,
// and the countdown and the disc are not started.
TEST_F(RadioTest, APlayerFailureStopsTheLoadAtThePlaybackStep) {
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "no player" : "play fails");
    Fresh();
    if (missing) {
      state.MediaPlayer = nullptr;
    } else {
      player.FailOn("Play", "no audio device");
    }
    state.ChannelId = kOneSongChannel;
    const LoadOutcome outcome = RunLoad(*loader);
    EXPECT_FALSE(outcome.error.isEmpty());
    if (!missing) {
      EXPECT_EQ(outcome.error, "no audio device");
    }
    EXPECT_EQ(state.IsPlaying, 0);
    EXPECT_FALSE(view.calls.contains("countdown on"));
    EXPECT_TRUE(view.calls.contains("title " + kTitle));
  }
}

}  // namespace
}  // namespace orvelle::test
