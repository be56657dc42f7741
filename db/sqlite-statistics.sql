-- The embedded files are never analyzed. Without statistics SQLite takes an equality on a column of few values
-- (the modality) as selective and walks most of the studies; these figures give the planner a department's
-- shape instead: a hundred studies a day, a few modalities, one row per accession number, a few studies per
-- patient, a few files per study. They are written when those of the newest indexes are missing, each figure only
-- where none stands; statistics an ANALYZE writes are kept.
ANALYZE pacs.sqlite_master;
INSERT INTO pacs.sqlite_stat1 (tbl, idx, stat)
SELECT v.column1, v.column2, v.column3 FROM (VALUES
    ('tblTransaction', NULL, '1000000'),
    ('tblTransaction', 'sqlite_autoindex_tblTransaction_1', '1000000 1'),
    ('tblTransaction', 'ixTransactionModalityDate', '1000000 200000 30'),
    ('tblTransaction', 'ixTransactionDate', '1000000 100'),
    ('tblTransaction', 'ixTransactionPending', '300 60 30'),
    ('tblTransaction', 'ixTransactionNoFolded', '1000000 1'),
    ('tblTransaction', 'ixTransactionPatient', '1000000 4'),
    ('tblTransaction', 'ixTransactionHospNum', '1000000 4'),
    ('tblFile', NULL, '4000000'),
    ('tblFile', 'ixFileTransNo', '4000000 4'),
    ('tblPatient', NULL, '250000'),
    ('tblPatient', 'sqlite_autoindex_tblPatient_1', '250000 1'),
    ('tblPatient', 'ixPatientLastName', '250000 2'),
    ('tblPatient', 'ixPatientLastNameFoldedKey', '250000 2 1'),
    ('tblExam', NULL, '500'),
    ('tblExam', 'ixExamIdModality', '500 2 1'),
    ('tblExam', 'ixExamModalityName', '500 100 1')
) v
WHERE NOT EXISTS (SELECT 1 FROM pacs.sqlite_stat1 s WHERE s.tbl = v.column1 AND s.idx IS v.column2);
ANALYZE pacs.sqlite_master;
ANALYZE patient_data.sqlite_master;
INSERT INTO patient_data.sqlite_stat1 (tbl, idx, stat)
SELECT v.column1, v.column2, v.column3 FROM (VALUES
    ('tbMaster', NULL, '250000'),
    ('tbMaster', 'sqlite_autoindex_tbMaster_1', '250000 1'),
    ('tbMaster', 'ixMasterLastName', '250000 2'),
    ('tbMaster', 'ixMasterLastNameFoldedKey', '250000 2 1'),
    ('tbPatient', NULL, '100000'),
    ('tbPatient', 'ixInPatientAdmitted', '500 1'),
    ('tbOutPatient', NULL, '500000'),
    ('tbOutPatient', 'ixOutPatientOpen', '1000 1')
) v
WHERE NOT EXISTS (SELECT 1 FROM patient_data.sqlite_stat1 s WHERE s.tbl = v.column1 AND s.idx IS v.column2);
ANALYZE patient_data.sqlite_master;
