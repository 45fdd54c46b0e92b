-- The demo's plant database: four units and the week of hourly counters that
-- ends yesterday, so that a daily task reporting yesterday finds its rows on
-- any day the database is made. Every value follows from the unit, the day's
-- place in the week and the hour alone:
--   sqlite3 plant.db < plant-db.sql
-- The parameter @last_day sets another last day (as a quoted SQL text):
--   (echo ".parameter set @last_day \"'2026-12-13'\""; cat plant-db.sql) | sqlite3 plant.db
CREATE TABLE units (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    plan_per_hour REAL NOT NULL -- tonnes
);
INSERT INTO units VALUES
    (1, 'Печь 1', 50), (2, 'Печь 2', 48), (3, 'Сушильная камера', 12.5), (4, 'Пресс', 30);

CREATE TABLE counters (
    unit_id INTEGER NOT NULL REFERENCES units (id),
    day TEXT NOT NULL,          -- yyyy-MM-dd
    hour INTEGER NOT NULL,      -- 0 to 23
    moment TEXT NOT NULL,       -- yyyy-MM-dd hh:mm, the hour's start
    output REAL NOT NULL,       -- tonnes
    downtime_min INTEGER NOT NULL
);

WITH RECURSIVE
    days(d) AS (SELECT 0 UNION ALL SELECT d + 1 FROM days WHERE d < 6),
    hours(h) AS (SELECT 0 UNION ALL SELECT h + 1 FROM hours WHERE h < 23),
    samples AS (
        SELECT u.id AS unit_id, date(coalesce(@last_day, date('now', 'localtime', '-1 day')), (d - 6) || ' days') AS day, h AS hour,
               u.plan_per_hour AS plan,
               (u.id * 7919 + d * 104729 + h * 1299709) % 41 AS spread,
               (u.id * 3 + d * 5 + h * 7) % 19 AS stop
        FROM units u, days, hours)
INSERT INTO counters
SELECT unit_id, day, hour, printf('%s %02d:00', day, hour),
       CASE WHEN stop = 0 THEN 0
            WHEN stop = 1 THEN round(plan * 0.5, 1)
            ELSE round(plan * (0.8 + spread / 160.0), 1) END,
       CASE WHEN stop = 0 THEN 60 WHEN stop = 1 THEN 30 ELSE 0 END
FROM samples;

CREATE INDEX counters_by_day ON counters (day, unit_id, hour);
