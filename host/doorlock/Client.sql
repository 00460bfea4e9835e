-- The issue-card record store Client.mdb. The build makes an empty database from this file; the
-- program only opens it and never creates the file or its tables.
-- Texts are UTF-8. Date-times are local times written 'yyyy-mm-dd hh:nn:ss.zzz', so that they
-- keep their milliseconds and read as they are in any SQLite shell. Booleans are 0 or 1.
PRAGMA journal_mode = WAL;

-- One row per room with a recorded check-in time. A room key may have several rows.
CREATE TABLE T_Room (
  RoomNo          TEXT,
  LastCheckInTime TEXT
);
CREATE INDEX IX_T_Room_RoomNo ON T_Room (RoomNo);

-- One row per card issue.
CREATE TABLE T_IssueCardRecord (
  RegisterId      TEXT,
  CardNo          TEXT,
  RoomNo          TEXT,
  CardType        INTEGER,
  LastCheckInTime TEXT,
  CheckInTime     TEXT,
  CheckOutTime    TEXT,
  IsCopy          INTEGER,
  GuestName       TEXT,
  OpratingTime    TEXT
);
