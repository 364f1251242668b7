var Tesselink_already_run;
