// The real program under a session manager of the test's own (XSMP over ICE, as the desktop's
// manager speaks it): a session save writes the settings and the program goes on; it ends at
// the session's end.
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <vector>

namespace temirio {
namespace {

Bool AcceptEveryHost(char*) { return True; }

// A session manager for one client: listens, registers the client, asks it to save and to die.
class SessionManager {
 public:
  SessionManager() {
    // A client that has gone away is seen in the replies, not by a signal that ends the test.
    std::signal(SIGPIPE, SIG_IGN);
    // ICE's own handler would exit the test when the program closes its end.
    IceSetIOErrorHandler([](IceConn) {});
    char error[256] = {};
    if (!SmsInitialize(const_cast<char*>("temirio-test"), const_cast<char*>("1"), &NewClient, this,
                       &AcceptEveryHost, sizeof error, error)) {
      ADD_FAILURE() << "SmsInitialize: " << error;
      return;
    }
    if (!IceListenForConnections(&listenCount_, &listeners_, sizeof error, error)) {
      ADD_FAILURE() << "IceListenForConnections: " << error;
      return;
    }
    for (int i = 0; i < listenCount_; ++i) IceSetHostBasedAuthProc(listeners_[i], &AcceptEveryHost);
    char* ids = IceComposeNetworkIdList(listenCount_, listeners_);
    address_ = ids;
    std::free(ids);
  }
  ~SessionManager() {
    Disconnect();
    if (listeners_) IceFreeListenObjs(listenCount_, listeners_);
  }

  // The value of SESSION_MANAGER that leads to this manager.
  const QString& Address() const { return address_; }

  // Serves the connections until `done` holds; false when the time is up.
  bool ServeUntil(const std::function<bool()>& done, int milliseconds = 15000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::vector<pollfd> fds;
      for (int i = 0; i < listenCount_ && !ice_; ++i) {
        fds.push_back({IceGetListenConnectionNumber(listeners_[i]), POLLIN, 0});
      }
      if (ice_) fds.push_back({IceConnectionNumber(ice_), POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
      if (!ice_) {
        for (int i = 0; i < listenCount_; ++i) {
          if (!(fds[static_cast<std::size_t>(i)].revents & POLLIN)) continue;
          IceAcceptStatus status;
          ice_ = IceAcceptConnection(listeners_[i], &status);
          break;
        }
      } else if (IceProcessMessages(ice_, nullptr, nullptr) != IceProcessMessagesSuccess) {
        Disconnect();
      }
    }
    return true;
  }

  void SaveYourself(bool shutdown) {
    saved_ = false;
    SmsSaveYourself(connection_, SmSaveBoth, shutdown ? True : False, SmInteractStyleNone, False);
    IceFlush(ice_);
  }
  void Die() {
    SmsDie(connection_);
    IceFlush(ice_);
  }

  bool Registered() const { return registered_; }
  bool Saved() const { return saved_; }

 private:
  // ICE frees a connection only once no protocol (here SM) is open on it.
  void Disconnect() {
    if (connection_) SmsCleanUp(connection_);
    connection_ = nullptr;
    if (ice_) {
      IceSetShutdownNegotiation(ice_, False);
      IceCloseConnection(ice_);
    }
    ice_ = nullptr;
  }

  static Status NewClient(SmsConn connection, SmPointer self, unsigned long* mask,
                          SmsCallbacks* callbacks, char**) {
    auto* manager = static_cast<SessionManager*>(self);
    manager->connection_ = connection;
    *callbacks = {};
    callbacks->register_client.callback = [](SmsConn c, SmPointer data, char*) -> Status {
      char* id = SmsGenerateClientID(c);
      SmsRegisterClientReply(c, id);
      std::free(id);
      static_cast<SessionManager*>(data)->registered_ = true;
      return 1;
    };
    callbacks->register_client.manager_data = self;
    callbacks->interact_request.callback = [](SmsConn c, SmPointer, int) { SmsInteract(c); };
    callbacks->interact_done.callback = [](SmsConn, SmPointer, Bool) {};
    callbacks->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
    callbacks->save_yourself_phase2_request.callback = [](SmsConn c, SmPointer) {
      SmsSaveYourselfPhase2(c);
    };
    callbacks->save_yourself_done.callback = [](SmsConn c, SmPointer data, Bool) {
      SmsSaveComplete(c);
      static_cast<SessionManager*>(data)->saved_ = true;
    };
    callbacks->save_yourself_done.manager_data = self;
    callbacks->close_connection.callback = [](SmsConn, SmPointer, int count, char** reasons) {
      SmFreeReasons(count, reasons);
    };
    callbacks->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp** properties) {
      for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
      std::free(properties);
    };
    callbacks->delete_properties.callback = [](SmsConn, SmPointer, int count, char** names) {
      for (int i = 0; i < count; ++i) std::free(names[i]);
      std::free(names);
    };
    callbacks->get_properties.callback = [](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); };
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
  }

  int listenCount_ = 0;
  IceListenObj* listeners_ = nullptr;
  IceConn ice_ = nullptr;
  SmsConn connection_ = nullptr;
  QString address_;
  bool registered_ = false;
  bool saved_ = false;
};

// A copy of the program in a folder of its own, started under the session manager.
class SessionEndTest : public ::testing::Test {
 protected:
  void Start() {
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TEMIRIO_BINARY"), exe));
    ASSERT_FALSE(manager.Address().isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SESSION_MANAGER"), manager.Address());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(exe, {});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(manager.ServeUntil([&] { return manager.Registered(); })) << "the program never registered";
  }
  bool Ended() { return program.state() == QProcess::NotRunning || program.waitForFinished(50); }

  QTemporaryDir app;
  const QString exe = app.filePath(QStringLiteral("temirio"));
  const QString settings = app.filePath(QStringLiteral("temirio.ini"));
  SessionManager manager;
  QProcess program;
};

TEST_F(SessionEndTest, ASessionSaveWritesTheSettingsAndTheProgramEndsOnlyAtTheSessionsEnd) {
  WriteFile(settings, "[Prop]\nSaveFileName=kept\n[Operate]\nMouse=1\n");
  Start();

  // Answered once the program runs its event loop, after it has read its settings.
  manager.SaveYourself(false);
  ASSERT_TRUE(manager.ServeUntil([&] { return manager.Saved(); })) << "no answer to the session save";

  // A checkpoint, or a log-out that may still be called off: the settings, and nothing more.
  QFile::remove(settings);
  manager.SaveYourself(false);
  ASSERT_TRUE(manager.ServeUntil([&] { return manager.Saved(); })) << "no answer to the session save";
  EXPECT_TRUE(ReadFile(settings).contains("SaveFileName=kept"));
  manager.ServeUntil([] { return false; }, 1000);
  EXPECT_EQ(program.state(), QProcess::Running) << "the session save ended the program";

  // The log-out goes through: the program ends, with the settings written at its end.
  manager.SaveYourself(true);
  ASSERT_TRUE(manager.ServeUntil([&] { return manager.Saved(); }));
  QFile::remove(settings);
  manager.Die();
  ASSERT_TRUE(manager.ServeUntil([&] { return Ended(); })) << "the program outlived the session";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(ReadFile(settings).contains("SaveFileName=kept"));
}

TEST_F(SessionEndTest, TheSessionsEndWhileTheWelcomeBoxIsOpenEndsTheProgramWithItsSettings) {
  Start();
  manager.Die();
  ASSERT_TRUE(manager.ServeUntil([&] { return Ended(); })) << "the program outlived the session";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(ReadFile(settings).contains("Mouse=0"));
}

// Nobody need be at the screen when the session ends: a box about settings that cannot be
// written does not keep the program past its bound, and the exit status tells of the loss.
TEST_F(SessionEndTest, TheSessionsEndWithSettingsThatCannotBeWrittenEndsAllTheSameWithStatusOne) {
  SmallDisk disk(app.filePath(QStringLiteral("disk")));
  SKIP_WITHOUT_A_SMALL_DISK(disk);
  const QString target = app.filePath(QStringLiteral("disk/temirio.ini"));
  WriteFile(target, "[Prop]\nSaveFileName=kept\n[Operate]\nMouse=1\n");
  ASSERT_GT(SmallDisk::FillUp(app.filePath(QStringLiteral("disk/filler"))), 0);
  ASSERT_TRUE(QFile::link(target, settings));
  Start();
  manager.Die();
  ASSERT_TRUE(manager.ServeUntil([&] { return Ended(); }, 30000)) << "the box kept the program from ending";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
}

}  // namespace
}  // namespace temirio
