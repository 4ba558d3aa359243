;;;; Reads anyform's lines back as Common Lisp data and checks each against
;;;; the bytes it was made from.
;;;;
;;;;   sbcl --script readback.lisp LINES EXPECTED
;;;;
;;;; EXPECTED holds each argument's bytes in hex, one argument a line.

(defun signed-bytes (hex)
  (loop for i from 0 below (length hex) by 2
        for u = (parse-integer hex :start i :end (+ i 2) :radix 16)
        collect (if (> u 127) (- u 256) u)))

(defun read-as-data (line)
  "The form LINE holds and whatever text follows it."
  (with-standard-io-syntax
    (let ((*read-eval* nil))
      (multiple-value-bind (form end) (read-from-string line)
        (values form (string-trim " " (subseq line end)))))))

(defun any-form-p (form bytes)
  (and (listp form)
       (= (length form) 5)
       (eq (first form) :any)
       (eq (second form) :size)
       (eql (third form) (length bytes))
       (eq (fourth form) :bytes)
       (simple-vector-p (fifth form))
       (equal (coerce (fifth form) 'list) bytes)))

(let ((count 0) (failures 0)
      (args (last sb-ext:*posix-argv* 2)))
  (with-open-file (lines (first args))
    (with-open-file (expected (second args))
      (loop for line = (read-line lines nil)
            for hex = (read-line expected nil)
            while (or line hex)
            do (incf count)
               (unless (handler-case
                           (multiple-value-bind (form rest) (read-as-data line)
                             (and (string= rest "") (any-form-p form (signed-bytes hex))))
                         (error () nil))
                 (incf failures)
                 (format *error-output* "sbcl: line ~D does not read back: ~A~%" count line)))))
  (format t "sbcl: ~D lines checked, ~D did not read back~%" count failures)
  (sb-ext:exit :code (if (zerop failures) 0 1)))
