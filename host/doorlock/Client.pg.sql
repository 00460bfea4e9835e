-- The issue-card record store on a PostgreSQL server that several front desks share. Run it
-- once, as the owner of the database, with psql:
--   psql "host=db.hotel.lan dbname=zrd700k user=zrd_admin" -v ON_ERROR_STOP=1 -f Client.pg.sql
-- The program only reads and writes these tables and never creates them. Names are unquoted,
-- so psql users type them as they are spelled here (PostgreSQL folds them to lower case).
-- Date-times are local times kept to the millisecond.
BEGIN;

-- One row per room with a recorded check-in time. The unique key keeps one row per room when
-- two desks add the same room at once: the second insert is refused (the program logs it).
CREATE TABLE T_Room (
  RoomNo          text NOT NULL,
  LastCheckInTime timestamp(3),
  CONSTRAINT UQ_T_Room_RoomNo UNIQUE (RoomNo)
);

-- One row per card issue. RecordId is made by the desk that issued the card: a record that a
-- desk sends again (its first try's answer was lost) is recognised by it and kept once.
CREATE TABLE T_IssueCardRecord (
  RegisterId      text,
  CardNo          text,
  RoomNo          text,
  CardType        integer,
  LastCheckInTime timestamp(3),
  CheckInTime     timestamp(3),
  CheckOutTime    timestamp(3),
  IsCopy          boolean,
  GuestName       text,
  OpratingTime    timestamp(3),
  RecordId        text,
  CONSTRAINT UQ_T_IssueCardRecord_RecordId UNIQUE (RecordId)
);
CREATE INDEX IX_T_IssueCardRecord_RoomNo ON T_IssueCardRecord (RoomNo);

COMMIT;
