-- Schema of the embedded database: four files attached as pacs, build_file, patient_data and dicom.
-- SQLite ignores declared text widths, so each width is checked: a value too long is refused as on
-- the server. Case-blind searches compare unicode_lower(column), a function the connection registers (SQLite's
-- own lower() folds ASCII letters only); the "Folded" indexes serve their prefixes as ranges.
-- Statements end with ";" at the end of a line.

-- Studies: one row per accession number.
CREATE TABLE IF NOT EXISTS pacs.tblTransaction (
    trans_id INTEGER PRIMARY KEY AUTOINCREMENT,
    trans_no VARCHAR(20) NOT NULL UNIQUE CHECK (length(trans_no) <= 20),
    patient_id VARCHAR(20) CHECK (length(patient_id) <= 20),
    hospnum VARCHAR(20) CHECK (length(hospnum) <= 20),
    RevenueID VARCHAR(16) CHECK (length(RevenueID) <= 16),
    file_no VARCHAR(15) CHECK (length(file_no) <= 15),
    exam_id VARCHAR(20) CHECK (length(exam_id) <= 20),
    refdoc_id VARCHAR(20) CHECK (length(refdoc_id) <= 20),
    radiologist_id VARCHAR(20) CHECK (length(radiologist_id) <= 20),
    technologist_id VARCHAR(20) CHECK (length(technologist_id) <= 20),
    by_trans VARCHAR(20) CHECK (length(by_trans) <= 20),
    date_trans DATE,
    StudyUID VARCHAR(255) CHECK (length(StudyUID) <= 255),
    interpretation TEXT,
    by_interpret VARCHAR(20) CHECK (length(by_interpret) <= 20),
    date_interpret DATE
);
CREATE INDEX IF NOT EXISTS pacs.ixTransactionModalityDate ON tblTransaction (RevenueID, date_trans);
CREATE INDEX IF NOT EXISTS pacs.ixTransactionDate ON tblTransaction (date_trans);
CREATE INDEX IF NOT EXISTS pacs.ixTransactionPending ON tblTransaction (RevenueID, date_trans)
    WHERE interpretation IS NULL;
DROP INDEX IF EXISTS pacs.ixTransactionNoPrefix;
CREATE INDEX IF NOT EXISTS pacs.ixTransactionNoFolded ON tblTransaction (unicode_lower(trans_no));
CREATE INDEX IF NOT EXISTS pacs.ixTransactionPatient ON tblTransaction (patient_id);
CREATE INDEX IF NOT EXISTS pacs.ixTransactionHospNum ON tblTransaction (hospnum);

-- The accession counter: one row holding the last number given out.
CREATE TABLE IF NOT EXISTS pacs.tblTransNo (
    trans_no INTEGER
);

-- Files of a study stored on the image server.
CREATE TABLE IF NOT EXISTS pacs.tblFile (
    file_id INTEGER PRIMARY KEY AUTOINCREMENT,
    trans_no VARCHAR(20) CHECK (length(trans_no) <= 20),
    server_name VARCHAR(255) CHECK (length(server_name) <= 255),
    server_folder VARCHAR(255) CHECK (length(server_folder) <= 255),
    filedir VARCHAR(255) CHECK (length(filedir) <= 255),
    filename VARCHAR(255) CHECK (length(filename) <= 255),
    compname VARCHAR(255) CHECK (length(compname) <= 255),
    user_id VARCHAR(20) CHECK (length(user_id) <= 20)
);
CREATE INDEX IF NOT EXISTS pacs.ixFileTransNo ON tblFile (trans_no);

-- The workstation's own patient register.
CREATE TABLE IF NOT EXISTS pacs.tblPatient (
    patient_id VARCHAR(20) PRIMARY KEY CHECK (length(patient_id) <= 20),
    name_last VARCHAR(50) CHECK (length(name_last) <= 50),
    name_first VARCHAR(50) CHECK (length(name_first) <= 50),
    name_middle VARCHAR(50) CHECK (length(name_middle) <= 50),
    date_birth DATE,
    sex_type VARCHAR(16) CHECK (length(sex_type) <= 16),
    by_created VARCHAR(20) CHECK (length(by_created) <= 20),
    by_updated VARCHAR(20) CHECK (length(by_updated) <= 20),
    date_updated DATE
);
CREATE INDEX IF NOT EXISTS pacs.ixPatientLastName ON tblPatient (name_last);
DROP INDEX IF EXISTS pacs.ixPatientLastNamePrefix;
DROP INDEX IF EXISTS pacs.ixPatientLastNameFolded;
-- With the key, a common prefix gathers its patients from the index alone.
CREATE INDEX IF NOT EXISTS pacs.ixPatientLastNameFoldedKey ON tblPatient (unicode_lower(name_last), patient_id);

-- Exam catalogue, per modality. Codes are not unique: the catalogue's maintenance relies on none.
CREATE TABLE IF NOT EXISTS pacs.tblExam (
    exam_id VARCHAR(20) CHECK (length(exam_id) <= 20),
    exam_name VARCHAR(64) CHECK (length(exam_name) <= 64),
    modality_code VARCHAR(16) CHECK (length(modality_code) <= 16)
);
CREATE INDEX IF NOT EXISTS pacs.ixExamIdModality ON tblExam (exam_id, modality_code);
CREATE INDEX IF NOT EXISTS pacs.ixExamModalityName ON tblExam (modality_code, exam_name);

-- Technologists. Codes are not unique: the picker's Add inserts without looking.
CREATE TABLE IF NOT EXISTS pacs.tblTechnologist (
    technologist_id VARCHAR(20) CHECK (length(technologist_id) <= 20),
    name_last VARCHAR(50) CHECK (length(name_last) <= 50),
    name_first VARCHAR(50) CHECK (length(name_first) <= 50),
    name_middle VARCHAR(50) CHECK (length(name_middle) <= 50)
);
CREATE INDEX IF NOT EXISTS pacs.ixTechnologistId ON tblTechnologist (technologist_id);
CREATE INDEX IF NOT EXISTS pacs.ixTechnologistLastName ON tblTechnologist (name_last);

-- Doctors known to the coded-interpretation library, with the hospital master's codes.
CREATE TABLE IF NOT EXISTS pacs.tblDoctor (
    doctor_id INTEGER PRIMARY KEY,
    name_last VARCHAR(50) CHECK (length(name_last) <= 50),
    name_first VARCHAR(50) CHECK (length(name_first) <= 50),
    name_middle VARCHAR(50) CHECK (length(name_middle) <= 50),
    radiologist VARCHAR(1) CHECK (length(radiologist) <= 1)
);

-- Canned interpretation texts, per exam and optionally per radiologist.
CREATE TABLE IF NOT EXISTS pacs.tblExamCode (
    examcode_id INTEGER PRIMARY KEY AUTOINCREMENT,
    exam_id VARCHAR(20) CHECK (length(exam_id) <= 20),
    examcode TEXT,
    radiologist_id INTEGER,
    by_created VARCHAR(20) CHECK (length(by_created) <= 20),
    by_updated VARCHAR(20) CHECK (length(by_updated) <= 20),
    date_updated DATE
);
CREATE INDEX IF NOT EXISTS pacs.ixExamCodeExam ON tblExamCode (exam_id);
CREATE INDEX IF NOT EXISTS pacs.ixExamCodeRadiologist ON tblExamCode (radiologist_id);

-- Users of the sign-in dialog. The password is kept only as an Argon2id hash string.
CREATE TABLE IF NOT EXISTS pacs.tblUser (
    employee_code VARCHAR(20) PRIMARY KEY CHECK (length(employee_code) <= 20),
    name_last VARCHAR(50) NOT NULL CHECK (length(name_last) <= 50),
    name_first VARCHAR(50) NOT NULL CHECK (length(name_first) <= 50),
    name_middle VARCHAR(50) CHECK (length(name_middle) <= 50),
    dept_code VARCHAR(20) NOT NULL CHECK (length(dept_code) <= 20),
    password_hash VARCHAR(255) NOT NULL CHECK (length(password_hash) <= 255),
    active SMALLINT NOT NULL DEFAULT 1
);

-- The hospital's doctor master. A doctor who is also a user carries the employee code in UserID.
CREATE TABLE IF NOT EXISTS build_file.tbcoDoctor (
    DoctorID VARCHAR(20) PRIMARY KEY CHECK (length(DoctorID) <= 20),
    LastName VARCHAR(50) CHECK (length(LastName) <= 50),
    FirstName VARCHAR(50) CHECK (length(FirstName) <= 50),
    MiddleName VARCHAR(50) CHECK (length(MiddleName) <= 50),
    Status VARCHAR(1) DEFAULT 'A' CHECK (length(Status) <= 1),
    Radiologist VARCHAR(1) DEFAULT 'N' CHECK (length(Radiologist) <= 1),
    UserID VARCHAR(20) CHECK (length(UserID) <= 20)
);
CREATE INDEX IF NOT EXISTS build_file.ixDoctorUser ON tbcoDoctor (UserID);
CREATE INDEX IF NOT EXISTS build_file.ixDoctorLastName ON tbcoDoctor (LastName);

-- The hospital's exam master.
CREATE TABLE IF NOT EXISTS build_file.tbcoxrayExam (
    exam_id VARCHAR(20) PRIMARY KEY CHECK (length(exam_id) <= 20),
    exam_name VARCHAR(64) CHECK (length(exam_name) <= 64)
);
CREATE INDEX IF NOT EXISTS build_file.ixXrayExamName ON tbcoxrayExam (exam_name);

-- The hospital's patient master, in-patient stays and out-patient visits.
CREATE TABLE IF NOT EXISTS patient_data.tbMaster (
    HospNum VARCHAR(20) PRIMARY KEY CHECK (length(HospNum) <= 20),
    IdNum VARCHAR(20) CHECK (length(IdNum) <= 20),
    LastName VARCHAR(50) CHECK (length(LastName) <= 50),
    FirstName VARCHAR(50) CHECK (length(FirstName) <= 50),
    MiddleName VARCHAR(50) CHECK (length(MiddleName) <= 50),
    BirthDate DATE,
    sex VARCHAR(16) CHECK (length(sex) <= 16)
);
CREATE INDEX IF NOT EXISTS patient_data.ixMasterLastName ON tbMaster (LastName);
DROP INDEX IF EXISTS patient_data.ixMasterLastNamePrefix;
DROP INDEX IF EXISTS patient_data.ixMasterLastNameFolded;
CREATE INDEX IF NOT EXISTS patient_data.ixMasterLastNameFoldedKey ON tbMaster (unicode_lower(LastName), HospNum);

CREATE TABLE IF NOT EXISTS patient_data.tbPatient (
    HospNum VARCHAR(20) NOT NULL CHECK (length(HospNum) <= 20),
    AdmDate TIMESTAMP,
    RoomID VARCHAR(20) CHECK (length(RoomID) <= 20),
    DcrDate TIMESTAMP
);
CREATE INDEX IF NOT EXISTS patient_data.ixInPatientAdmitted ON tbPatient (HospNum) WHERE DcrDate IS NULL;

CREATE TABLE IF NOT EXISTS patient_data.tbOutPatient (
    HospNum VARCHAR(20) NOT NULL CHECK (length(HospNum) <= 20),
    AdmDate TIMESTAMP,
    BillingDate TIMESTAMP
);
CREATE INDEX IF NOT EXISTS patient_data.ixOutPatientOpen ON tbOutPatient (HospNum) WHERE BillingDate IS NULL;
