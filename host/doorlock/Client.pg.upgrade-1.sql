-- Brings a shared record store made from an earlier Client.pg.sql up to date: the issue records
-- get the desk-made RecordId and its unique key, so that a record a desk sends twice is kept
-- once. Run it once, as the owner of the database, with psql (the desks may keep running):
--   psql "host=db.hotel.lan dbname=zrd700k user=zrd_admin" -v ON_ERROR_STOP=1 -f Client.pg.upgrade-1.sql
-- Rows already stored keep an empty RecordId. A desk reads the key when it next connects.
BEGIN;

ALTER TABLE T_IssueCardRecord ADD COLUMN IF NOT EXISTS RecordId text;
ALTER TABLE T_IssueCardRecord ADD CONSTRAINT UQ_T_IssueCardRecord_RecordId UNIQUE (RecordId);

COMMIT;
